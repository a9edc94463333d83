/*
 * Finds the source cell for each patch cell by rotating its offset from the patch centre. One
 * function gets the extreme positions from the four corners alone, the other visits the cells and
 * copies or clears them. Both use the same rounding helpers, cosine and sine, so limits checked on
 * the reach also hold for the positions the loop converts to 32 bits.
 */
#include "maputil/rotate_crop.h"

#include <algorithm>

#include "core/map_grid.h"

SourceReach rotatedSourceReach(const RotateCropCall& call) {
    const double c = std::cos(call.angle);
    const double s = std::sin(call.angle);
    // Offsets of the first and last cell on each axis: W = 5 with P = 3 gives -2 and 2.
    const double dxs[2] = {static_cast<double>(1 - static_cast<int64_t>(call.patchCentreX)),
                           static_cast<double>(static_cast<int64_t>(call.patchExtentX) - call.patchCentreX)};
    const double dys[2] = {static_cast<double>(1 - static_cast<int64_t>(call.patchCentreY)),
                           static_cast<double>(static_cast<int64_t>(call.patchExtentY) - call.patchCentreY)};
    // The bounds start inverted, so the first corner replaces all four.
    SourceReach reach = {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
    for (const double dx : dxs) {
        for (const double dy : dys) {
            const double sx = rotatedSourceX(dx, dy, c, s, call.sourceCentreX);
            const double sy = rotatedSourceY(dx, dy, c, s, call.sourceCentreY);
            reach.lowX = std::min(reach.lowX, sx);
            reach.highX = std::max(reach.highX, sx);
            reach.lowY = std::min(reach.lowY, sy);
            reach.highY = std::max(reach.highY, sy);
        }
    }
    return reach;
}

void plain::resampleRotated(const RotateCropCall& call) {
    const double c = std::cos(call.angle);
    const double s = std::sin(call.angle);
    const int32_t W = call.patchExtentX;
    const int32_t H = call.patchExtentY;
    const int32_t SW = call.sourceExtentX;
    const int32_t SH = call.sourceExtentY;
    // 64-bit counters, so that an extent of INT32_MAX ends the loop.
    for (int64_t x = 1; x <= W; ++x) {
        for (int64_t y = 1; y <= H; ++y) {
            const int32_t dx = static_cast<int32_t>(x - call.patchCentreX);
            const int32_t dy = static_cast<int32_t>(y - call.patchCentreY);
            // Converting a double outside the 32-bit range is undefined, so the caller's check of
            // the reach must come first. At angle 0 with P = 3 and A = 10, x = 5 gives dx = 2 and
            // floor(12.5) = 12.
            const int32_t sx = static_cast<int32_t>(rotatedSourceX(dx, dy, c, s, call.sourceCentreX));
            const int32_t sy = static_cast<int32_t>(rotatedSourceY(dx, dy, c, s, call.sourceCentreY));
            const int64_t cell = mapOffset(static_cast<int32_t>(x), static_cast<int32_t>(y), W);
            // Positions are 1-based and tested before the source is indexed; an empty source fails
            // for every cell, which leaves the patch all zero.
            if (sx >= 1 && sx <= SW && sy >= 1 && sy <= SH) {
                call.patch[cell] = call.source[mapOffset(sx, sy, SW)];
            } else {
                call.patch[cell] = 0;  // all bits clear: +0.0 in a single array
            }
        }
    }
}
