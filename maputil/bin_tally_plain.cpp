#include "maputil/bin_tally.h"

#include <cmath>

#include "maputil/saturating_transform.h"

void plain::saturateMaps(const BinTallyCall& call) {
    // No maps or no positions: X and Y are not checked against the maps then
    // and may be anything, up to INT32_MAX, where a 32-bit counter would wrap.
    if (call.imageCount < 1 || call.orientationCount < 1 || call.extentX < 1 || call.extentY < 1) return;
    for (int64_t x = 1; x <= call.extentX; ++x) {
        for (int64_t y = 1; y <= call.extentY; ++y) {
            const int64_t offset = mapOffset(static_cast<int32_t>(x), static_cast<int32_t>(y), call.extentX);
            for (int32_t o = 0; o < call.orientationCount; ++o) {
                for (int32_t i = 0; i < call.imageCount; ++i) {
                    double* value = call.responseMaps.map(i, o) + offset;
                    *value = saturatingTransform(*value, call.saturationLevel);
                }
            }
        }
    }
}

void plain::tallyBins(BinTallyCall& call) {
    // The region leaves out m positions at the low ends and m + 1 at the high
    // ends; its bounds are formed in 64 bits, where X - m - 1 cannot wrap.
    const int64_t first = static_cast<int64_t>(call.margin) + 1;
    const int64_t lastX = static_cast<int64_t>(call.extentX) - call.margin - 1;
    const int64_t lastY = static_cast<int64_t>(call.extentY) - call.margin - 1;
    const double lastBin = static_cast<double>(call.binCount - 1);
    call.count = 0;
    // Nothing to visit without maps or with an empty region (X, Y are not
    // checked against the maps then, and a row of an empty region may be long).
    const bool anyValue = call.imageCount > 0 && call.orientationCount > 0 && first <= lastX && first <= lastY;
    for (int64_t x = first; anyValue && x <= lastX; ++x) {
        for (int64_t y = first; y <= lastY; ++y) {
            const int64_t offset = (x - 1) + static_cast<int64_t>(call.extentX) * (y - 1);
            for (int32_t o = 0; o < call.orientationCount; ++o) {
                for (int32_t i = 0; i < call.imageCount; ++i) {
                    const double value = call.responseMaps.map(i, o)[offset];
                    double bin = std::floor(value / call.binWidth);
                    if (!(lastBin > bin)) {
                        bin = lastBin;  // at or beyond the last edge, or NaN
                    } else if (bin < 0.0) {
                        bin = 0.0;  // a negative value would index before the bins
                    }
                    call.bins[static_cast<int64_t>(bin)] += 1.0;
                    call.count += 1;
                }
            }
        }
    }
    const double total = static_cast<double>(call.count) * call.binWidth;
    for (int32_t b = 0; b < call.binCount; ++b) call.bins[b] = call.bins[b] / total;
}

void plain::saturateAndTally(BinTallyCall& call) {
    saturateMaps(call);
    tallyBins(call);
}

void plain::countMap(const BinTallyCall& call, int64_t map, double* counts) {
    if (call.extentX < 1 || call.extentY < 1) return;
    double* values = call.responseMaps.maps[map];
    for (int64_t x = 1; x <= call.extentX; ++x) {
        for (int64_t y = 1; y <= call.extentY; ++y) {
            double* value = values + mapOffset(static_cast<int32_t>(x), static_cast<int32_t>(y), call.extentX);
            *value = saturatingTransform(*value, call.saturationLevel);
        }
    }
    const int64_t first = static_cast<int64_t>(call.margin) + 1;
    const int64_t lastX = static_cast<int64_t>(call.extentX) - call.margin - 1;
    const int64_t lastY = static_cast<int64_t>(call.extentY) - call.margin - 1;
    const double lastBin = static_cast<double>(call.binCount - 1);
    for (int64_t x = first; x <= lastX; ++x) {
        for (int64_t y = first; y <= lastY; ++y) {
            const double value = values[(x - 1) + static_cast<int64_t>(call.extentX) * (y - 1)];
            double bin = std::floor(value / call.binWidth);
            if (!(lastBin > bin)) {
                bin = lastBin;
            } else if (bin < 0.0) {
                bin = 0.0;
            }
            counts[static_cast<int64_t>(bin)] += 1.0;
        }
    }
}
