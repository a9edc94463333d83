// The entry of bin_tally: the plain loops and the lanes of every instruction
// set in one table, the call on the active target.
#include "maputil/bin_tally.h"

#include "core/simd_dispatch.h"

#define KERNELS_SIMD_BODY "maputil/bin_tally_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT(saturateAndTally);

void binTally(BinTallyCall& call) {
    const SimdTarget target = activeSimdTarget();
    KERNELS_DISPATCH(saturateAndTally, target)(call);
}
