#pragma once
// The equalization floor of a level cut into tiles: the floor is the level's
// floor fraction times its largest local mean energy, so each tile's floor
// fraction is scaled by the level's largest local mean over the tile's own.
#include <cstdint>

// The largest local mean energy of O maps of m x n values, over the
// positions where the equalization computes it (those whose window, widened
// by the margin, lies inside the maps; -Inf when there are none), in double:
// the maps summed in order into doubles, running sums down each column and
// then along each row, each window's sum from four of them and divided by
// (2w + 1)^2 O. NaN windows are passed over (NaN when all are NaN).
double largestLocalMean(const float* const* maps, int32_t m, int32_t n, int32_t O, int32_t halfWindow,
                        int32_t margin);

// The same value, bit for bit, with the maps summed a column at a time:
// each position's sum over the maps is the same chain of additions in map
// order, but the chains of a column advance side by side instead of one
// after the other, so they no longer wait on one addition at a time.
double largestLocalMeanByColumns(const float* const* maps, int32_t m, int32_t n, int32_t O, int32_t halfWindow,
                                 int32_t margin);

// The floor fraction of a tile whose largest local mean is `own`, in a level
// whose largest over all its tiles is `top`: fraction * top / own where own
// is above 0, else the fraction itself.
double tileFloorFraction(double fraction, double top, double own);
