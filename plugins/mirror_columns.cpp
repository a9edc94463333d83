// mirror_columns(mirrored, matrix, rowCount, columnCount)
// Entry adapter: checks the arguments, then writes the mirrored matrix.
#include <cstdint>

#include "host/intake.h"
#include "maputil/mirror_columns.h"

namespace {

enum { IN_MIRRORED, IN_MATRIX, IN_ROW_COUNT, IN_COLUMN_COUNT, IN_COUNT };

const char* const kNames[IN_COUNT] = {"mirrored", "matrix", "rowCount", "columnCount"};

}  // namespace

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments. Counts below 1 are valid and write nothing.
    Intake in = beginIntake("mirror_columns", kNames, IN_COUNT, nlhs, nrhs, prhs);
    MirrorColumnsCall call;
    call.rowCount = integerScalar(in, IN_ROW_COUNT, INT32_MIN, INT32_MAX);
    call.columnCount = integerScalar(in, IN_COLUMN_COUNT, INT32_MIN, INT32_MAX);
    const int64_t need = checkedProduct(call.rowCount, call.columnCount);

    reserveBlocks(in, 2);
    call.mirrored = static_cast<uint32_t*>(
        const_cast<void*>(typedArray(in, IN_MIRRORED, ArrayKind::FourByte, need, Access::Written)));
    call.matrix = static_cast<const uint32_t*>(typedArray(in, IN_MATRIX, ArrayKind::FourByte, need, Access::Read));
    checkSharing(in);

    // Do the job.
    mirrorColumns(call);
}
