/*
 * Forwards the drawing of one image to the renderer of the active instruction set, passing the
 * call, table and image through unchanged.
 */
#include "detect/render_model_fast.h"

#include <cmath>
#include <cstring>

#include "core/cpu_dispatch.h"
#include "core/round_arg.h"
#include "elements/draw_stamp.h"
#include "elements/local_max_search.h"

#define KERNELS_SIMD_BODY "detect/render_model_simd.inc"
#include "core/simd_each_target.inc"

bool renderImageFast(RenderModelCall& call, const NeighbourTable& table, int32_t image) {
    switch (activeSimdTarget()) {
#if defined(KERNELS_SIMD_AVX2)
        case SimdTarget::Avx2:
            simd_avx2::renderImage(call, table, image);
            return true;
#endif
#if defined(KERNELS_SIMD_SSE2)
        case SimdTarget::Sse2:
            simd_sse2::renderImage(call, table, image);
            return true;
#endif
#if defined(KERNELS_SIMD_NEON)
        case SimdTarget::Neon:
            simd_neon::renderImage(call, table, image);
            return true;
#endif
        // The canvas has not even been cleared here; plain::renderImage does its own clearing, so
        // it can take over directly.
        default:
            return false;
    }
}
