/*
 * Works on one map in two passes: the first overwrites its values with their saturated form, the
 * second bins the inner cells from those overwritten values, so running it twice on a map would
 * saturate it twice.
 */
#include "maputil/bin_tally.h"

#include <cmath>

#include "maputil/saturating_transform.h"

void plain::countMap(const BinTallyCall& call, int64_t map, double* counts) {
    if (call.extentX < 1 || call.extentY < 1) return;
    double* values = call.responseMaps.maps[map];
    for (int64_t x = 1; x <= call.extentX; ++x) {
        for (int64_t y = 1; y <= call.extentY; ++y) {
            double* value = values + mapOffset(static_cast<int32_t>(x), static_cast<int32_t>(y), call.extentX);
            *value = saturatingTransform(*value, call.saturationLevel);
        }
    }
    // With X = 10 and m = 2 the region is x = 3 to 7; a margin too wide for the map puts the last
    // index below the first, and nothing is counted.
    const int64_t first = static_cast<int64_t>(call.margin) + 1;
    const int64_t lastX = static_cast<int64_t>(call.extentX) - call.margin - 1;
    const int64_t lastY = static_cast<int64_t>(call.extentY) - call.margin - 1;
    const double lastBin = static_cast<double>(call.binCount - 1);
    for (int64_t x = first; x <= lastX; ++x) {
        for (int64_t y = first; y <= lastY; ++y) {
            const double value = values[(x - 1) + static_cast<int64_t>(call.extentX) * (y - 1)];
            double bin = std::floor(value / call.binWidth);
            // The negated test also catches NaN, which fails every comparison, before the integer
            // cast below. With B = 4 and w = 0.5, 1.2 lands in bin 2 and 1.5 in bin 3.
            if (!(lastBin > bin)) {
                bin = lastBin;
            } else if (bin < 0.0) {
                bin = 0.0;
            }
            counts[static_cast<int64_t>(bin)] += 1.0;
        }
    }
}
