/*
 * Picks the kernel for one image's score map or peak from the active instruction set at run time.
 * Each target's case exists only where its KERNELS_SIMD_ macro is defined, and calls the function
 * in that target's namespace. Everything else lands in the default case.
 */
#include "detect/match_score_fast.h"

#include "core/cpu_dispatch.h"
#include "core/simd_lanes_maps.h"
#include "core/round_arg.h"

#define KERNELS_SIMD_BODY "detect/match_score_simd.inc"
#include "core/simd_each_target.inc"

bool accumulateScoreMapFast(const MatchScoreCall& call, int32_t image) {
    switch (activeSimdTarget()) {
#if defined(KERNELS_SIMD_AVX2)
        case SimdTarget::Avx2:
            simd_avx2::accumulateRuns(call, image);
            return true;
#endif
#if defined(KERNELS_SIMD_SSE2)
        case SimdTarget::Sse2:
            simd_sse2::accumulateRuns(call, image);
            return true;
#endif
#if defined(KERNELS_SIMD_NEON)
        case SimdTarget::Neon:
            simd_neon::accumulateRuns(call, image);
            return true;
#endif
        // Reached also when the active target's case was left out of the build, so false is an
        // ordinary answer and not an error; the map is untouched and the plain loop can start from
        // scratch.
        default:
            return false;
    }
}

bool findScorePeakFast(const MatchScoreCall& call, int32_t image) {
    switch (activeSimdTarget()) {
#if defined(KERNELS_SIMD_AVX2)
        case SimdTarget::Avx2:
            simd_avx2::findPeakRuns(call, image);
            return true;
#endif
#if defined(KERNELS_SIMD_SSE2)
        case SimdTarget::Sse2:
            simd_sse2::findPeakRuns(call, image);
            return true;
#endif
#if defined(KERNELS_SIMD_NEON)
        case SimdTarget::Neon:
            simd_neon::findPeakRuns(call, image);
            return true;
#endif
        default:
            return false;
    }
}
