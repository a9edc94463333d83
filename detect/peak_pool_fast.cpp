/*
 * Hands one image to the pooling kernel of the active instruction set. Unlike plain::poolImage,
 * which takes a range of orientations, the kernels called here get the full orientation count. A
 * target whose macro is undefined has no case and falls to the default.
 */
#include "detect/peak_pool_fast.h"

#include "core/cpu_dispatch.h"
#include "core/map_grid.h"

#define KERNELS_SIMD_BODY "detect/peak_pool_simd.inc"
#include "core/simd_each_target.inc"

bool poolImageFast(const PeakPoolCall& call, const NeighbourTable& table, int32_t image, int32_t extentX,
                   int32_t extentY) {
    switch (activeSimdTarget()) {
#if defined(KERNELS_SIMD_AVX2)
        case SimdTarget::Avx2:
            simd_avx2::poolImage(table, call.responseMaps, call.pooledMaps, image, call.orientationCount, extentX,
                                 extentY);
            return true;
#endif
#if defined(KERNELS_SIMD_SSE2)
        case SimdTarget::Sse2:
            simd_sse2::poolImage(table, call.responseMaps, call.pooledMaps, image, call.orientationCount, extentX,
                                 extentY);
            return true;
#endif
#if defined(KERNELS_SIMD_NEON)
        case SimdTarget::Neon:
            simd_neon::poolImage(table, call.responseMaps, call.pooledMaps, image, call.orientationCount, extentX,
                                 extentY);
            return true;
#endif
        // No pooled map has been written on this path, so the caller can still pool the whole
        // image with the plain loop.
        default:
            return false;
    }
}
