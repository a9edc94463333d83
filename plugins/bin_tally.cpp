// bin_tally(imageCount, orientationCount, responseMaps, margin, extentX,
//           extentY, binWidth, binCount, bins, saturationLevel)
// Entry adapter: checks the arguments, gathers the map grid, saturates it and
// tallies its inner region into the bins.
#include <cstdint>

#include "host/intake.h"
#include "core/scratch.h"
#include "maputil/bin_tally.h"

namespace {

enum {
    IN_IMAGE_COUNT,
    IN_ORIENTATION_COUNT,
    IN_RESPONSE_MAPS,
    IN_MARGIN,
    IN_EXTENT_X,
    IN_EXTENT_Y,
    IN_BIN_WIDTH,
    IN_BIN_COUNT,
    IN_BINS,
    IN_SATURATION_LEVEL,
    IN_COUNT
};

const char* const kNames[IN_COUNT] = {"imageCount", "orientationCount", "responseMaps", "margin",
                                      "extentX",    "extentY",          "binWidth",     "binCount",
                                      "bins",       "saturationLevel"};

// A plain double above 0; +Inf is accepted.
double aboveZero(const Intake& in, int index) {
    const double value = realScalar(in, index);
    if (!(value > 0.0)) failArgument(in, index, "outOfRange", "must be greater than 0, got %g.", value);
    return value;
}

}  // namespace

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments: the scalars first, since the maps' size depends on
    // X and Y. Any X and Y are valid; a region with nothing to tally leaves
    // the count at 0 and the bins divided by zero.
    Intake in = beginIntake("bin_tally", kNames, IN_COUNT, nlhs, nrhs, prhs);
    BinTallyCall call;
    call.imageCount = integerScalar(in, IN_IMAGE_COUNT, 0, INT32_MAX);
    call.orientationCount = integerScalar(in, IN_ORIENTATION_COUNT, 0, INT32_MAX);
    call.margin = integerScalar(in, IN_MARGIN, 0, INT32_MAX);
    call.extentX = integerScalar(in, IN_EXTENT_X, INT32_MIN, INT32_MAX);
    call.extentY = integerScalar(in, IN_EXTENT_Y, INT32_MIN, INT32_MAX);
    call.binWidth = aboveZero(in, IN_BIN_WIDTH);
    call.binCount = integerScalar(in, IN_BIN_COUNT, 1, INT32_MAX);
    call.saturationLevel = aboveZero(in, IN_SATURATION_LEVEL);
    const int32_t N = call.imageCount;
    const int32_t O = call.orientationCount;
    const int64_t cellCount = static_cast<int64_t>(N) * O;
    const int64_t need =
        (call.extentX < 1 || call.extentY < 1) ? 0 : static_cast<int64_t>(call.extentX) * call.extentY;
    const mxArray* cells = cellArgument(in, IN_RESPONSE_MAPS, cellCount);

    // Gather the grid (left to the host, which reclaims it when the call ends)
    // and the bins; every one of them is written, so none may share data.
    double** maps = scratchArray<double*>(static_cast<size_t>(cellCount));
    reserveBlocks(in, cellCount + 1);
    for (int32_t i = 0; i < N; ++i) {
        for (int32_t o = 0; o < O; ++o) {
            const int64_t cell = i + static_cast<int64_t>(N) * o;
            maps[cell] = static_cast<double*>(
                cellData(in, IN_RESPONSE_MAPS, cells, cell, ArrayKind::Double, need, Access::Written));
        }
    }
    call.bins = writableDoubleArray(in, IN_BINS, call.binCount);
    checkSharing(in);

    // Do the job.
    call.responseMaps = {maps, N};
    call.count = 0;
    binTally(call);
}
