#pragma once
// The largest response an element can reach from one position: the maximum
// over the neighbourhood table row of its orientation, entries visited in
// table order, strict comparison from -1e10 (ties go to the lower entry, NaN
// never wins, entries that leave the map are skipped).
#include <cstdint>

#include "core/map_grid.h"
#include "elements/neighbour_table.h"

struct SearchResult {
    float value;     // the pooled value, -1e10 when no entry wins
    int32_t winner;  // 0-based entry index of the winner, 0 when none wins
};

// responses: N rows (images) x O columns (orientations); the maps of the image
// searched have extent X x Y. x and y may be any integers.
SearchResult localMaxSearch(const NeighbourTable& table, MapGrid<const float> responses, int32_t extentX,
                            int32_t extentY, int32_t image, int32_t orientation, int32_t x, int32_t y);
