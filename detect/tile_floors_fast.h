#pragma once
// The largest local mean energy of a tile (detect/tile_floors.h) with the
// same bits as largestLocalMean, the maps summed a column at a time: each
// position's sum over the maps is the same chain of additions in map order,
// but the chains of a column advance side by side instead of one after the
// other, so they no longer wait on one addition at a time.
#include <cstdint>

double largestLocalMeanByColumns(const float* const* maps, int32_t m, int32_t n, int32_t O, int32_t halfWindow,
                                 int32_t margin);
