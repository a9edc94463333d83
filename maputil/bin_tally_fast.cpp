/*
 * Hands the whole call to the SIMD body built for the instruction set active at run time. A target
 * whose macro is undefined has no case here, so it takes the default and leaves the call
 * untouched.
 */
#include "maputil/bin_tally_fast.h"

#include <cmath>

#include "core/cpu_dispatch.h"
#include "core/simd_lanes_maps.h"

#define KERNELS_SIMD_BODY "maputil/bin_tally_simd.inc"
#include "core/simd_each_target.inc"

bool binTallyFast(BinTallyCall& call) {
    switch (activeSimdTarget()) {
#if defined(KERNELS_SIMD_AVX2)
        case SimdTarget::Avx2:
            simd_avx2::saturateAndTally(call);
            return true;
#endif
#if defined(KERNELS_SIMD_SSE2)
        case SimdTarget::Sse2:
            simd_sse2::saturateAndTally(call);
            return true;
#endif
#if defined(KERNELS_SIMD_NEON)
        case SimdTarget::Neon:
            simd_neon::saturateAndTally(call);
            return true;
#endif
        default:
            return false;
    }
}
