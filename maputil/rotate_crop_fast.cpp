/*
 * Resamples with the active instruction set's lanes when the patch and source fit them; otherwise
 * it reports false before any cell is written, so the plain loop can still do the whole patch. The
 * caller supplies the cosine and sine, which must belong to call.angle for both paths to agree.
 */
#include "maputil/rotate_crop_fast.h"

#include "core/cpu_dispatch.h"
#include "core/simd_lanes_maps.h"

#define KERNELS_SIMD_BODY "maputil/rotate_crop_simd.inc"
#include "core/simd_each_target.inc"

namespace {

bool fitsTheLanes(const RotateCropCall& call, int32_t lanes) {
    if (call.patchExtentX < lanes || call.patchExtentY < 1) return false;
    if (call.sourceExtentX < 1 || call.sourceExtentY < 1) return false;
    // Multiplied in 64 bits because the product of two 32-bit extents can overflow: 65536 x 32768
    // is 2^31, one past INT32_MAX, and is refused.
    const int64_t cells = static_cast<int64_t>(call.sourceExtentX) * call.sourceExtentY;
    return cells <= INT32_MAX;
}

}  // namespace

bool resampleRotatedFast(const RotateCropCall& call, double c, double s) {
    switch (activeSimdTarget()) {
#if defined(KERNELS_SIMD_AVX2)
        case SimdTarget::Avx2:
            if (!fitsTheLanes(call, simd_avx2::kLanes)) return false;
            simd_avx2::resampleRotatedRuns(call, c, s);
            return true;
#endif
#if defined(KERNELS_SIMD_SSE2)
        case SimdTarget::Sse2:
            if (!fitsTheLanes(call, simd_sse2::kLanes)) return false;
            simd_sse2::resampleRotatedRuns(call, c, s);
            return true;
#endif
#if defined(KERNELS_SIMD_NEON)
        case SimdTarget::Neon:
            if (!fitsTheLanes(call, simd_neon::kLanes)) return false;
            simd_neon::resampleRotatedRuns(call, c, s);
            return true;
#endif
        default:
            return false;
    }
}
