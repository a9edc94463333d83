/*
 * Chooses, on each call, which compiled SIMD build runs the initial pooling, the selection scan or
 * the inhibition, by switching on activeSimdTarget. The three functions keep no state of their
 * own: the builds work directly on the caller's record, so the scratch tables and interior must be
 * set before any of them runs.
 */
#include "pursuit/joint_pursuit_fast.h"

#include <cstdint>
#include <cstring>

#include "core/cpu_dispatch.h"
#include "core/map_grid.h"
#include "elements/neighbour_table.h"

// Must be defined ahead of the include below, which takes the kernels' source from it.
#define KERNELS_SIMD_BODY "pursuit/joint_pursuit_simd.inc"
#include "core/simd_each_target.inc"

bool poolInteriorFast(JointPursuitCall& call) {
    switch (activeSimdTarget()) {
#if defined(KERNELS_SIMD_AVX2)
        case SimdTarget::Avx2:
            simd_avx2::poolInterior(call);
            return true;
#endif
#if defined(KERNELS_SIMD_SSE2)
        case SimdTarget::Sse2:
            simd_sse2::poolInterior(call);
            return true;
#endif
#if defined(KERNELS_SIMD_NEON)
        case SimdTarget::Neon:
            simd_neon::poolInterior(call);
            return true;
#endif
        // Reached for the plain target, and also for a target whose case is compiled out above.
        default:
            return false;
    }
}

// Passes the kernel's own result on, so false has two causes. Either way the plain scan can
// follow, and the outputs count only after true.
bool selectElementFast(const JointPursuitCall& call, float& best, int32_t& orientation, int32_t& x, int32_t& y) {
    switch (activeSimdTarget()) {
#if defined(KERNELS_SIMD_AVX2)
        case SimdTarget::Avx2:
            return simd_avx2::selectElement(call, &best, &orientation, &x, &y);
#endif
#if defined(KERNELS_SIMD_SSE2)
        case SimdTarget::Sse2:
            return simd_sse2::selectElement(call, &best, &orientation, &x, &y);
#endif
#if defined(KERNELS_SIMD_NEON)
        case SimdTarget::Neon:
            return simd_neon::selectElement(call, &best, &orientation, &x, &y);
#endif
        default:
            return false;
    }
}

bool inhibitAndRepoolFast(JointPursuitCall& call, int32_t image, int32_t orientation, int32_t x0, int32_t y0) {
    switch (activeSimdTarget()) {
#if defined(KERNELS_SIMD_AVX2)
        case SimdTarget::Avx2:
            simd_avx2::inhibitAndRepool(call, image, orientation, x0, y0);
            return true;
#endif
#if defined(KERNELS_SIMD_SSE2)
        case SimdTarget::Sse2:
            simd_sse2::inhibitAndRepool(call, image, orientation, x0, y0);
            return true;
#endif
#if defined(KERNELS_SIMD_NEON)
        case SimdTarget::Neon:
            simd_neon::inhibitAndRepool(call, image, orientation, x0, y0);
            return true;
#endif
        default:
            return false;
    }
}
