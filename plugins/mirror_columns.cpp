// mirror_columns: checks the arguments, then writes the mirrored matrix.
#include <cstdint>

#include "host/intake.h"
#include "maputil/mirror_columns.h"

namespace {

enum { IN_MIRRORED, IN_MATRIX, IN_ROWS, IN_COLUMNS };

using Record = MirrorColumnsCall;
const Argument kArguments[] = {
    arg::array("mirrored", arg::kFourByte, arg::kWritten, countOf(IN_ROWS, IN_COLUMNS), RECORD_FIELD(mirrored)),
    arg::array("matrix", arg::kFourByte, arg::kRead, countOf(IN_ROWS, IN_COLUMNS), RECORD_FIELD(matrix)),
    arg::integer("rowCount", arg::kMin, arg::kMax, RECORD_FIELD(rowCount)),
    arg::integer("columnCount", arg::kMin, arg::kMax, RECORD_FIELD(columnCount)),
};
const ArgumentTable kTable = argumentTable("mirror_columns", kArguments);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments. Counts below 1 are valid and write nothing, so
    // then neither array is judged.
    MirrorColumnsCall call = {};
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs, &call);
    gatherArrays(in, &call);
    checkSharing(in);

    // Do the job.
    mirrorColumns(call);
}
