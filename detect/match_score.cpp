// The entry of match_score: the plain loops and the lanes of every
// instruction set in one table, every image of the call on the active target.
#include "detect/match_score.h"

#include "core/round_arg.h"
#include "core/simd_dispatch.h"

#define KERNELS_SIMD_BODY "detect/match_score_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT(accumulateScoreMap);
KERNELS_EXPORT(findScorePeak);

void matchScore(MatchScoreCall& call) {
    const SimdTarget target = activeSimdTarget();
    for (int32_t i = 0; i < call.imageCount; ++i) {
        call.extentX = roundArg(call.extentsX[i]);
        call.extentY = roundArg(call.extentsY[i]);
        setSearchRegion(call);
        KERNELS_DISPATCH(accumulateScoreMap, target)(call, i);
        KERNELS_DISPATCH(findScorePeak, target)(call, i);
    }
}
