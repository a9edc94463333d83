// saturate(imageCount, extentsX, extentsY, orientationCount, saturationLevel,
//          responseMaps)
// Entry adapter: checks the arguments, gathers the map grid, saturates it.
#include <cstdint>

#include "host/intake.h"
#include "core/round_arg.h"
#include "core/scratch.h"
#include "maputil/saturate.h"

namespace {

enum {
    IN_IMAGE_COUNT,
    IN_EXTENTS_X,
    IN_EXTENTS_Y,
    IN_ORIENTATION_COUNT,
    IN_SATURATION_LEVEL,
    IN_RESPONSE_MAPS,
    IN_COUNT
};

const char* const kNames[IN_COUNT] = {"imageCount",       "extentsX",        "extentsY",
                                      "orientationCount", "saturationLevel", "responseMaps"};

// A plain double above 0; +Inf is accepted (every value then becomes NaN).
double aboveZero(const Intake& in, int index) {
    const double value = realScalar(in, index);
    if (!(value > 0.0)) failArgument(in, index, "outOfRange", "must be greater than 0, got %g.", value);
    return value;
}

}  // namespace

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments. Extents of 0 or below are valid: that image is skipped.
    Intake in = beginIntake("saturate", kNames, IN_COUNT, nlhs, nrhs, prhs);
    SaturateCall call;
    call.imageCount = integerScalar(in, IN_IMAGE_COUNT, 0, INT32_MAX);
    const int32_t N = call.imageCount;
    call.extentsX = doubleArray(in, IN_EXTENTS_X, N);
    call.extentsY = doubleArray(in, IN_EXTENTS_Y, N);
    checkIntegerEntries(in, IN_EXTENTS_X, call.extentsX, N, INT32_MIN, INT32_MAX);
    checkIntegerEntries(in, IN_EXTENTS_Y, call.extentsY, N, INT32_MIN, INT32_MAX);
    call.orientationCount = integerScalar(in, IN_ORIENTATION_COUNT, 0, INT32_MAX);
    const int32_t O = call.orientationCount;
    call.saturationLevel = aboveZero(in, IN_SATURATION_LEVEL);
    const int64_t cellCount = static_cast<int64_t>(N) * O;
    const mxArray* cells = cellArgument(in, IN_RESPONSE_MAPS, cellCount);

    // Gather the grid (left to the host, which reclaims it when the call ends).
    float** maps = scratchArray<float*>(static_cast<size_t>(cellCount));
    reserveBlocks(in, cellCount);
    for (int32_t i = 0; i < N; ++i) {
        const int32_t X = roundArg(call.extentsX[i]);
        const int32_t Y = roundArg(call.extentsY[i]);
        const int64_t need = (X < 1 || Y < 1) ? 0 : static_cast<int64_t>(X) * Y;
        for (int32_t o = 0; o < O; ++o) {
            const int64_t cell = i + static_cast<int64_t>(N) * o;
            maps[cell] = static_cast<float*>(
                cellData(in, IN_RESPONSE_MAPS, cells, cell, ArrayKind::Single, need, Access::Written));
        }
    }
    checkSharing(in);

    // Do the job.
    call.responseMaps = {maps, N};
    saturate(call);
}
