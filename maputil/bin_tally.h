#pragma once
// Response histogram: saturates a grid of double-precision maps in place,
// then adds the values of their inner region to a histogram of equal-width
// bins and normalises it as a density by the number of values this call
// tallied.
#include <cstdint>

#include "core/map_grid.h"

struct BinTallyCall {
    int32_t imageCount;        // N
    int32_t orientationCount;  // O
    int32_t margin;            // m >= 0
    int32_t extentX;           // X, shared by every map
    int32_t extentY;           // Y
    int32_t binCount;          // B >= 1
    double binWidth;           // w > 0
    double saturationLevel;    // s > 0
    MapGrid<double> responseMaps;  // N rows x O columns, each at least X * Y values
    double* bins;                  // B entries, added to and normalised
    int64_t count;                 // values tallied by this call; 64 bits so it never wraps
};

// The kernel of bin_tally: saturates every map, then tallies the values of
// their inner regions (plain::countMap) and normalises the bins.
void binTally(BinTallyCall& call);

namespace plain {
// The step binTally dispatches (core/simd_dispatch.h), as the plain loops, one
// map at a time: every value of the first X * Y of map `map` of the table
// (entry i + N * o) becomes its saturating transform with level s, in double
// precision (nothing is done when X or Y is below 1); then each value of the
// tallied region x = m+1 .. X-m-1, y = m+1 .. Y-m-1 adds 1.0 to counts[q],
// where q = floor(v / w), the last bin when that is not below B - 1 (NaN
// included), and bin 0 when it is negative. counts start from 0 and stay
// integers (exact below 2^53), so the counts of several maps may be added in
// any order; binTally then adds them to the bins and divides every one of the
// B bins by count * w (with nothing tallied that divides by zero).
void countMap(const BinTallyCall& call, int64_t map, double* counts);
}  // namespace plain
