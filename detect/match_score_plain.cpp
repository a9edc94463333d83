/*
 * Computes the central search region of an image, then scores and scans it one position at a time.
 * setSearchRegion turns the extents and the fraction into the bounds of the call record;
 * accumulateScoreMap clears and fills the score map within them, and findScorePeak reads that map
 * back, so the three run in this order for an image. The record carries the state between them.
 */
#include "detect/match_score.h"

#include <cmath>

#include "core/nan_operand.h"
#include "core/round_arg.h"

// Positions, displaced positions and loop counters are 64-bit: a region may
// end at INT32_MAX and a displacement may be any 32-bit value, and neither
// may wrap.
namespace {

// Positions are 1-based and x runs fastest in memory: with extentX 5, position (2, 3) is cell 1 +
// 5 * 2 = 11.
inline int64_t offsetOf(int64_t x, int64_t y, int32_t extentX) {
    return (x - 1) + static_cast<int64_t>(extentX) * (y - 1);
}

}  // namespace

// Extent 10 with fraction 0.25 gives floor(5 - 2.5 + 0.5) = 3 to floor(2.5 + 5 + 0.5) = 8.
// Fraction 0.5 gives 0 to 10, whose start lies before the first position, so searchRegionFits
// rejects it.
SearchBounds searchBounds(int32_t extent, double fraction) {
    const double n = static_cast<double>(extent);
    SearchBounds bounds;
    bounds.start = std::floor((n * 0.5 - n * fraction) + 0.5);
    bounds.end = std::floor((n * fraction + n * 0.5) + 0.5);
    return bounds;
}

namespace {

// Written as a negated comparison so that a NaN bound counts as empty too.
bool isEmpty(const SearchBounds& bounds) {
    return !(bounds.start <= bounds.end);
}

// Tests one side of each bound only, which is enough once isEmpty has ruled out start > end.
bool liesWithin(const SearchBounds& bounds, int32_t extent) {
    return bounds.start >= 1.0 && bounds.end <= static_cast<double>(extent);
}

// Converts a bound of a region that fits; clamped so that a call outside the
// limits cannot make the conversion undefined.
int32_t toPosition(double bound) {
    if (bound < -2147483648.0) return INT32_MIN;
    if (bound > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(bound);
}

}  // namespace

bool searchRegionFits(int32_t extentX, int32_t extentY, double fraction) {
    const SearchBounds alongX = searchBounds(extentX, fraction);
    const SearchBounds alongY = searchBounds(extentY, fraction);
    if (isEmpty(alongX) || isEmpty(alongY)) return true;
    return liesWithin(alongX, extentX) && liesWithin(alongY, extentY);
}

void setSearchRegion(MatchScoreCall& call) {
    const SearchBounds alongX = searchBounds(call.extentX, call.searchFraction);
    const SearchBounds alongY = searchBounds(call.extentY, call.searchFraction);
    // One empty axis empties both, so a loop over either one runs zero times. This also keeps NaN
    // away from toPosition, whose two range tests would let it through to the cast.
    if (isEmpty(alongX) || isEmpty(alongY)) {
        call.xStart = call.yStart = 1;
        call.xEnd = call.yEnd = 0;
        return;
    }
    call.xStart = toPosition(alongX.start);
    call.xEnd = toPosition(alongX.end);
    call.yStart = toPosition(alongY.start);
    call.yEnd = toPosition(alongY.end);
}

// The bounds may cover just some rows of a region, as in matchScore's chunks, while X and Y stay
// the full extents: displaced reads may leave the bounds but not the map.
void plain::accumulateScoreMap(MatchScoreCall& call, int32_t image) {
    const int32_t X = call.extentX;
    const int32_t Y = call.extentY;
    float* score = call.scoreMaps[image];

    for (int64_t x = call.xStart; x <= call.xEnd; ++x) {
        for (int64_t y = call.yStart; y <= call.yEnd; ++y) score[offsetOf(x, y, X)] = 0.0f;
    }

    for (int32_t k = 0; k < call.elementCount; ++k) {
        const int32_t o = roundArg(call.elementOrientation[k]);
        const int32_t dx = roundArg(call.elementDx[k]);
        const int32_t dy = roundArg(call.elementDy[k]);
        const double w = call.elementWeight[k];
        const double c = call.elementOffset[k];
        const float* pooled = call.pooledMaps.map(image, o);
        for (int64_t x = call.xStart; x <= call.xEnd; ++x) {
            const int64_t u = x + dx;
            for (int64_t y = call.yStart; y <= call.yEnd; ++y) {
                const int64_t v = y + dy;
                float& cell = score[offsetOf(x, y, X)];
                const double s = static_cast<double>(cell);
                double updated;
                // ((p * w) - c) + s and s - c, each step keeping its first
                // operand's NaN where both are NaN (core/nan_operand.h).
                if (u >= 1 && u <= X && v >= 1 && v <= Y) {
                    const double p = static_cast<double>(pooled[offsetOf(u, v, X)]);
                    updated = sumFirstNaN(differenceFirstNaN(productFirstNaN(p, w), c), s);
                } else {
                    updated = differenceFirstNaN(s, c);
                }
                // Rounding to single here, once per element, makes the result depend on the order
                // of the elements.
                cell = static_cast<float>(updated);
            }
        }
    }
}

void plain::findScorePeak(MatchScoreCall& call, int32_t image) {
    const float* score = call.scoreMaps[image];
    float best = -1e10f;
    int64_t bestX = 0;  // stays 0 (no position) when no score beats -1e10
    int64_t bestY = 0;
    for (int64_t x = call.xStart; x <= call.xEnd; ++x) {
        for (int64_t y = call.yStart; y <= call.yEnd; ++y) {
            const float value = score[offsetOf(x, y, call.extentX)];
            // Strictly greater, so the first of equal scores in scan order stays, and a NaN score
            // is never taken.
            if (value > best) {
                best = value;
                bestX = x;
                bestY = y;
            }
        }
    }
    call.peakScore[image] = best;
    call.peakX[image] = static_cast<double>(bestX);
    call.peakY[image] = static_cast<double>(bestY);
}
