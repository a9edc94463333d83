#pragma once
// The fast path of match_score: the same score maps and peaks, bit for bit,
// with SIMD lanes over runs of positions along x (see core/cpu_dispatch.h).
#include <cstdint>

#include "detect/match_score.h"

// accumulateScoreMap and findScorePeak of image `image` (the per-image fields
// of the call set) on the active instruction set. Each returns false, doing
// nothing, when the plain loop is to run.
bool accumulateScoreMapFast(const MatchScoreCall& call, int32_t image);
bool findScorePeakFast(const MatchScoreCall& call, int32_t image);
