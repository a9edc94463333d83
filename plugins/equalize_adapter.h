#pragma once
// The entry adapter shared by equalize_f32 and equalize_f64:
//   equalize_<kind>(extentX, extentY, mapCount, margin, halfWindowX,
//                   halfWindowY, maps, floorFraction)
// Both take the same arguments; they differ only in the class of the maps
// (single or double), which is the working type T of the kernel.
#include <cstdint>

#include "equalize/equalize_local_energy.h"
#include "host/intake.h"
#include "core/scratch.h"

namespace equalize_adapter {

enum {
    IN_EXTENT_X,
    IN_EXTENT_Y,
    IN_MAP_COUNT,
    IN_MARGIN,
    IN_HALF_WINDOW_X,
    IN_HALF_WINDOW_Y,
    IN_MAPS,
    IN_FLOOR_FRACTION,
    IN_COUNT
};

const char* const kNames[IN_COUNT] = {"extentX",     "extentY",     "mapCount", "margin",
                                      "halfWindowX", "halfWindowY", "maps",     "floorFraction"};

// Checks the arguments, gathers the map pointer list (left to the host, which
// reclaims it when the call ends) and runs the kernel in the working type T,
// whose maps are of the given kind.
template <class T>
void run(const char* function, ArrayKind kind, int nlhs, int nrhs, const mxArray* prhs[]) {
    // Check the arguments. A margin below 1 would let the window sums read
    // before the start of the summed-area table, so it is refused.
    Intake in = beginIntake(function, kNames, IN_COUNT, nlhs, nrhs, prhs);
    EqualizeCall<T> call;
    call.extentX = integerScalar(in, IN_EXTENT_X, 1, INT32_MAX);
    call.extentY = integerScalar(in, IN_EXTENT_Y, 1, INT32_MAX);
    call.mapCount = integerScalar(in, IN_MAP_COUNT, 0, INT32_MAX);
    call.margin = integerScalar(in, IN_MARGIN, 1, INT32_MAX);
    call.halfWindowX = integerScalar(in, IN_HALF_WINDOW_X, 0, INT32_MAX);
    call.halfWindowY = integerScalar(in, IN_HALF_WINDOW_Y, 0, INT32_MAX);
    const int64_t need = static_cast<int64_t>(call.extentX) * call.extentY;
    const mxArray* cells = cellArgument(in, IN_MAPS, call.mapCount);
    T** maps = scratchArray<T*>(static_cast<size_t>(call.mapCount));
    reserveBlocks(in, call.mapCount);
    for (int32_t m = 0; m < call.mapCount; ++m) {
        maps[m] = static_cast<T*>(cellData(in, IN_MAPS, cells, m, kind, need, Access::Written));
    }
    checkSharing(in);
    // Any real fraction is accepted: a NaN or infinite floor value only
    // leaves NaN or infinite values in the maps.
    call.floorFraction = realScalar(in, IN_FLOOR_FRACTION);

    // Do the job.
    call.maps = {maps, call.mapCount};
    call.energyTable = call.summedAreaTable = call.localMeanTable = nullptr;
    equalizeLocalEnergy(call);
}

}  // namespace equalize_adapter
