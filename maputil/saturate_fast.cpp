/*
 * Runs one image's maps through the lane code of the instruction set that is active at run time,
 * and leaves the image to the caller where no such code was built in.
 */
#include "maputil/saturate_fast.h"

#include <cmath>

#include "core/cpu_dispatch.h"
#include "core/simd_lanes_maps.h"

#define KERNELS_SIMD_BODY "maputil/saturate_simd.inc"
#include "core/simd_each_target.inc"

bool saturateImageFast(const SaturateCall& call, int32_t image, int32_t extentX, int32_t extentY) {
    switch (activeSimdTarget()) {
#if defined(KERNELS_SIMD_AVX2)
        case SimdTarget::Avx2:
            simd_avx2::saturateMapsOfImage(call, image, extentX, extentY);
            return true;
#endif
#if defined(KERNELS_SIMD_SSE2)
        case SimdTarget::Sse2:
            simd_sse2::saturateMapsOfImage(call, image, extentX, extentY);
            return true;
#endif
#if defined(KERNELS_SIMD_NEON)
        case SimdTarget::Neon:
            simd_neon::saturateMapsOfImage(call, image, extentX, extentY);
            return true;
#endif
        // No map has been touched here, so the plain loop can still run.
        default:
            return false;
    }
}
