// The entry of peak_pool: the plain search and the lanes of every
// instruction set in one table, every image of the call on the active target.
#include "detect/peak_pool.h"

#include "core/round_arg.h"
#include "core/simd_dispatch.h"

#define KERNELS_SIMD_BODY "detect/peak_pool_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT(poolImage);

void peakPool(const PeakPoolCall& call) {
    const SimdTarget target = activeSimdTarget();
    NeighbourTable table =
        buildNeighbourTable(call.orientationCount, call.positionShiftLimit, call.orientationShiftLimit);
    for (int32_t i = 0; i < call.imageCount; ++i) {
        const int32_t extentX = roundArg(call.extentsX[i]);
        const int32_t extentY = roundArg(call.extentsY[i]);
        if (extentX < 1 || extentY < 1) continue;  // an image without positions is skipped
        KERNELS_DISPATCH(poolImage, target)(call, table, i, extentX, extentY);
    }
    releaseNeighbourTable(table);
}
