// peak_pool(imageCount, extentsX, extentsY, orientationCount,
//           positionShiftLimit, orientationShiftLimit, responseMaps, pooledMaps)
// Entry adapter: checks the arguments, gathers the map grids, runs the kernel.
#include <cstdint>

#include "detect/peak_pool.h"
#include "host/intake.h"
#include "core/round_arg.h"
#include "core/scratch.h"

namespace {

enum {
    IN_IMAGE_COUNT,
    IN_EXTENTS_X,
    IN_EXTENTS_Y,
    IN_ORIENTATION_COUNT,
    IN_POSITION_SHIFT_LIMIT,
    IN_ORIENTATION_SHIFT_LIMIT,
    IN_RESPONSE_MAPS,
    IN_POOLED_MAPS,
    IN_COUNT
};

const char* const kNames[IN_COUNT] = {"imageCount",         "extentsX",     "extentsY",
                                      "orientationCount",   "positionShiftLimit",
                                      "orientationShiftLimit", "responseMaps", "pooledMaps"};

}  // namespace

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments.
    Intake in = beginIntake("peak_pool", kNames, IN_COUNT, nlhs, nrhs, prhs);
    const int32_t N = integerScalar(in, IN_IMAGE_COUNT, 0, INT32_MAX);
    const double* extentsX = doubleArray(in, IN_EXTENTS_X, N);
    const double* extentsY = doubleArray(in, IN_EXTENTS_Y, N);
    checkIntegerEntries(in, IN_EXTENTS_X, extentsX, N, INT32_MIN, INT32_MAX);
    checkIntegerEntries(in, IN_EXTENTS_Y, extentsY, N, INT32_MIN, INT32_MAX);
    const int32_t O = integerScalar(in, IN_ORIENTATION_COUNT, 1, INT32_MAX);
    const int32_t L = integerScalar(in, IN_POSITION_SHIFT_LIMIT, 0, INT32_MAX);
    const int32_t S = integerScalar(in, IN_ORIENTATION_SHIFT_LIMIT, 0, O);
    const int64_t entries = checkedProduct(2 * static_cast<int64_t>(L) + 1, 2 * static_cast<int64_t>(S) + 1);
    if (entries > INT32_MAX || checkedProduct(entries, O) > INT64_MAX / 16) {
        failArgument(in, IN_POSITION_SHIFT_LIMIT, "tooLarge",
                     "and orientationShiftLimit give a neighbourhood of (2L + 1)(2S + 1) = %lld entries per "
                     "orientation, more than a table can hold.",
                     static_cast<long long>(entries));
    }
    const int64_t cellCount = static_cast<int64_t>(N) * O;
    const mxArray* responseCells = cellArgument(in, IN_RESPONSE_MAPS, cellCount);
    const mxArray* pooledCells = cellArgument(in, IN_POOLED_MAPS, cellCount);

    // Gather the grids (left to the host, which reclaims them when the call ends).
    const float** responses = scratchArray<const float*>(static_cast<size_t>(cellCount));
    float** pooled = scratchArray<float*>(static_cast<size_t>(cellCount));
    reserveBlocks(in, 2 * cellCount);
    for (int32_t i = 0; i < N; ++i) {
        const int32_t X = roundArg(extentsX[i]);
        const int32_t Y = roundArg(extentsY[i]);
        const int64_t need = (X < 1 || Y < 1) ? 0 : static_cast<int64_t>(X) * Y;
        for (int32_t j = 0; j < O; ++j) {
            const int64_t cell = i + static_cast<int64_t>(N) * j;
            responses[cell] = static_cast<const float*>(
                cellData(in, IN_RESPONSE_MAPS, responseCells, cell, ArrayKind::Single, need, Access::Read));
            pooled[cell] = static_cast<float*>(
                cellData(in, IN_POOLED_MAPS, pooledCells, cell, ArrayKind::Single, need, Access::Written));
        }
    }
    checkSharing(in);

    // Do the job.
    PeakPoolCall call;
    call.imageCount = N;
    call.extentsX = extentsX;
    call.extentsY = extentsY;
    call.orientationCount = O;
    call.positionShiftLimit = L;
    call.orientationShiftLimit = S;
    call.responseMaps = {responses, N};
    call.pooledMaps = {pooled, N};
    peakPool(call);
}
