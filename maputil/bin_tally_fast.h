#pragma once
// The fast path of bin_tally: the same saturated maps and bins, bit for bit,
// one map at a time with SIMD lanes (see core/cpu_dispatch.h).
#include "maputil/bin_tally.h"

// saturateMaps and tallyBins on the active instruction set. Each returns
// false, doing nothing, when the plain loop is to run.
bool saturateMapsFast(const BinTallyCall& call);
bool tallyBinsFast(BinTallyCall& call);
