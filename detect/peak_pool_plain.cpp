/*
 * Pools a range of orientations of one image by running localMaxSearch at every position and
 * storing the value it finds.
 */
#include "detect/peak_pool.h"

#include "elements/local_max_search.h"

void plain::poolImage(const PeakPoolCall& call, const NeighbourTable& table, int32_t image, int32_t extentX,
                      int32_t extentY, int32_t firstOrientation, int32_t endOrientation) {
    // 64-bit counters: an extent of INT32_MAX must not wrap the loop.
    for (int64_t x = 1; x <= extentX; ++x) {
        for (int64_t y = 1; y <= extentY; ++y) {
            const int64_t offset = (x - 1) + static_cast<int64_t>(extentX) * (y - 1);
            for (int32_t o = firstOrientation; o < endOrientation; ++o) {
                const SearchResult r = localMaxSearch(table, call.responseMaps, extentX, extentY, image, o,
                                                      static_cast<int32_t>(x), static_cast<int32_t>(y));
                // Only the value is kept, not the winning move. All orientations share one offset:
                // with extentX 4, position (3, 2) is cell 2 + 4 = 6.
                call.pooledMaps.map(image, o)[offset] = r.value;
            }
        }
    }
}
