// The entry of saturate: the plain loop and the lanes of every instruction
// set in one table, every image of the call on the active target.
#include "maputil/saturate.h"

#include "core/round_arg.h"
#include "core/simd_dispatch.h"

#define KERNELS_SIMD_BODY "maputil/saturate_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT(saturateImage);

void saturate(const SaturateCall& call) {
    const SimdTarget target = activeSimdTarget();
    for (int32_t i = 0; i < call.imageCount; ++i) {
        const int32_t extentX = roundArg(call.extentsX[i]);
        const int32_t extentY = roundArg(call.extentsY[i]);
        if (extentX < 1 || extentY < 1) continue;  // an image without positions is skipped
        KERNELS_DISPATCH(saturateImage, target)(call, i, extentX, extentY);
    }
}
