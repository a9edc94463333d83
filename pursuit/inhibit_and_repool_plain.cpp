/*
 * Scales one image's response maps in place around an element, then repairs the pooled values,
 * winners and totals that this made stale. Stale entries are found through the stored winners,
 * which must therefore still describe the responses from before the scaling. The scaling must be
 * complete for every orientation before the first search, because a search may read other
 * orientations. Totals receive only differences, so pooledTotals may point to shared maps or to a
 * thread's private ones.
 */
#include "pursuit/inhibit_and_repool.h"

#include <algorithm>

#include "elements/local_max_search.h"

void plain::inhibitAndRepool(JointPursuitCall& call, int32_t image, int32_t orientation, int32_t x0, int32_t y0) {
    const int32_t O = call.orientationCount;
    const int32_t X = call.extentX;
    const int32_t Y = call.extentY;
    const int32_t a = orientation;
    // Window bounds in 64 bits: no element position or window edge can wrap.
    const int64_t reach = 2 * static_cast<int64_t>(call.stampHalfSize);  // 2h
    const int64_t maskSide = 2 * reach + 1;                              // 4h + 1
    const int64_t L = call.positionShiftLimit;

    // Phase 1: inhibition, over the window clipped to the map.
    const int64_t xFirst = std::max<int64_t>(1, x0 - reach);
    // An element far off the map leaves the window empty: with X = 100, x0 = 120 and h = 2 it
    // would run from 116 to 100.
    const int64_t xLast = std::min<int64_t>(X, x0 + reach);
    const int64_t yFirst = std::max<int64_t>(1, y0 - reach);
    const int64_t yLast = std::min<int64_t>(Y, y0 + reach);
    for (int32_t b = 0; b < O; ++b) {
        float* response = call.responseMaps.map(image, b);
        const double* mask = call.overlapMasks.map(a, b);
        for (int64_t x = xFirst; x <= xLast; ++x) {
            for (int64_t y = yFirst; y <= yLast; ++y) {
                float& r = response[(x - 1) + static_cast<int64_t>(X) * (y - 1)];
                // The mask is centred on the element: with h = 2 its side is 9 and the element
                // itself reads entry 4 + 9 * 4 = 40.
                const double factor = mask[(x - x0 + reach) + maskSide * (y - y0 + reach)];
                r = static_cast<float>(static_cast<double>(r) * factor);
            }
        }
    }

    // Phase 2: refresh, over the window widened by L and clipped to the interior.
    const NeighbourTable& table = call.neighbourTable;
    const MapGrid<const float> responses = {call.responseMaps.maps, call.responseMaps.rows};
    // A position up to L outside the inhibited window may have its winner inside it; h = 2 and L =
    // 3 give 7 on each side.
    const int64_t xFrom = std::max<int64_t>(call.xStart, x0 - reach - L);
    const int64_t xTo = std::min<int64_t>(call.xEnd, x0 + reach + L);
    const int64_t yFrom = std::max<int64_t>(call.yStart, y0 - reach - L);
    const int64_t yTo = std::min<int64_t>(call.yEnd, y0 + reach + L);
    for (int32_t b = 0; b < O; ++b) {
        float* pooled = call.pooledMaps[gridEntry(call, image, b)];
        int32_t* winners = call.winnerMaps[gridEntry(call, image, b)];
        float* total = call.pooledTotals[b];
        for (int64_t x = xFrom; x <= xTo; ++x) {
            for (int64_t y = yFrom; y <= yTo; ++y) {
                const int64_t offset = (x - 1) + static_cast<int64_t>(X) * (y - 1);
                // Where the winner of this position read its response.
                const int32_t w = winners[offset];
                const int64_t tx = x + table.deltaX[b][w];
                const int64_t ty = y + table.deltaY[b][w];
                const int32_t tb = table.shiftedOrientation[b][w];
                // Phase 1 left responses beyond the reach unchanged, and their offsets would index
                // outside the mask.
                if (tx - x0 < -reach || tx - x0 > reach || ty - y0 < -reach || ty - y0 > reach) continue;
                const double factor = call.overlapMasks.map(a, tb)[(tx - x0 + reach) + maskSide * (ty - y0 + reach)];
                if (!(factor == 0.0)) continue;  // only scaled (or NaN): the winner stands
                const float old = pooled[offset];
                const SearchResult found = localMaxSearch(table, responses, X, Y, image, b, static_cast<int32_t>(x),
                                                          static_cast<int32_t>(y));
                winners[offset] = found.winner;
                pooled[offset] = found.value;
                // Going from 3 to 1 adds -2 to the total. Forming the change first lets a private
                // total that starts at -0 hold exactly that change.
                const float change = found.value - old;
                total[offset] = total[offset] + change;
            }
        }
    }
}
