/*
 * Scans one orientation's table row around a position, reading each entry from the map of its
 * shifted orientation, and keeps the first largest response.
 */
#include "elements/local_max_search.h"

SearchResult localMaxSearch(const NeighbourTable& table, MapGrid<const float> responses, int32_t extentX,
                            int32_t extentY, int32_t image, int32_t orientation, int32_t x, int32_t y) {
    SearchResult best = {-1e10f, 0};
    const int32_t* deltaX = table.deltaX[orientation];
    const int32_t* deltaY = table.deltaY[orientation];
    const int32_t* shifted = table.shiftedOrientation[orientation];
    for (int32_t e = 0; e < table.entryCount; ++e) {
        // Formed in 64 bits: a far-away position plus a step cannot wrap.
        const int64_t xs = static_cast<int64_t>(x) + deltaX[e];
        const int64_t ys = static_cast<int64_t>(y) + deltaY[e];
        if (xs < 1 || xs > extentX || ys < 1 || ys > extentY) continue;
        // Positions are 1-based and maps column-major: with extentX = 10, position (3, 2) reads
        // offset 2 + 10 * 1 = 12.
        const float v = responses.map(image, shifted[e])[(xs - 1) + static_cast<int64_t>(extentX) * (ys - 1)];
        if (v > best.value) {
            best.value = v;
            best.winner = e;
        }
    }
    return best;
}
