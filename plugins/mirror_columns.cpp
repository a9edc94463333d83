// mirror_columns: checks the arguments, then writes the mirrored matrix.
#include <cstdint>

#include "host/intake.h"
#include "maputil/mirror_columns.h"

namespace {

enum { IN_MIRRORED, IN_MATRIX, IN_ROWS, IN_COLUMNS };

const Argument kArguments[] = {
    arg::array("mirrored", ArrayKind::FourByte, Access::Written),
    arg::array("matrix", ArrayKind::FourByte),
    arg::integer("rowCount", arg::kMin, arg::kMax),
    arg::integer("columnCount", arg::kMin, arg::kMax),
};
const ArgumentTable kTable = argumentTable("mirror_columns", kArguments);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments. Counts below 1 are valid and write nothing, so
    // then neither array is judged.
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs);
    MirrorColumnsCall call;
    call.rowCount = integerValue(in, IN_ROWS);
    call.columnCount = integerValue(in, IN_COLUMNS);
    const int64_t need = checkedProduct(call.rowCount, call.columnCount);
    call.mirrored = arrayOf<uint32_t>(in, IN_MIRRORED, need);
    call.matrix = arrayOf<const uint32_t>(in, IN_MATRIX, need);
    checkSharing(in);

    // Do the job.
    mirrorColumns(call);
}
