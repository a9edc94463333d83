#pragma once
// The fast path of peak_pool: the same pooled maps, bit for bit, with SIMD
// lanes over runs of positions (see core/cpu_dispatch.h).
#include <cstdint>

#include "detect/peak_pool.h"
#include "elements/neighbour_table.h"

// Pools image i (extents X x Y, both at least 1) on the active instruction
// set. Returns false, doing nothing, when the plain loop is to run.
bool poolImageFast(const PeakPoolCall& call, const NeighbourTable& table, int32_t image, int32_t extentX,
                   int32_t extentY);
