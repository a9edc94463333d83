#pragma once
// The fast path of bin_tally: the same saturated maps and bins, bit for bit,
// one map at a time with SIMD lanes (see core/cpu_dispatch.h).
#include "maputil/bin_tally.h"

// saturateMaps then tallyBins on the active instruction set (the maps
// sharing no data, as the limits require). Returns false, doing nothing,
// when the plain loops are to run.
bool binTallyFast(BinTallyCall& call);
