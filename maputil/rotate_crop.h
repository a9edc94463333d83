#pragma once
// Rotated nearest-neighbour resampling: every cell of a patch takes the source
// cell that its offset from the patch centre, rotated by the angle and added
// to the source centre, rounds to; cells landing outside the source become 0.
// Both images hold 32-bit elements (single, int32 or uint32), copied as bit
// patterns: no value is converted, so NaN payloads and -0 survive.
#include <cmath>
#include <cstdint>

struct RotateCropCall {
    uint32_t* patch;         // W x H, written
    const uint32_t* source;  // SW x SH, read
    int32_t sourceCentreX;   // A
    int32_t sourceCentreY;   // B
    int32_t patchCentreX;    // P
    int32_t patchCentreY;    // Q
    int32_t patchExtentX;    // W
    int32_t patchExtentY;    // H
    int32_t sourceExtentX;   // SW
    int32_t sourceExtentY;   // SH
    double angle;            // theta, radians
};

// The source position that the patch offset (dx, dy) maps to, rounded half
// up but not yet converted to 32 bits. c = cos(theta), s = sin(theta). The
// sums run in exactly this order, in double precision.
inline double rotatedSourceX(double dx, double dy, double c, double s, int32_t sourceCentreX) {
    return std::floor((((dx * c) + sourceCentreX) + (dy * s)) + 0.5);
}
inline double rotatedSourceY(double dx, double dy, double c, double s, int32_t sourceCentreY) {
    return std::floor(((sourceCentreY - (dx * s)) + (dy * c)) + 0.5);
}

// The smallest and largest positions rotatedSourceX/Y give over the whole
// patch (needs W, H >= 1). Each position is monotone in dx and in dy (every
// rounded product and sum is), so the extremes lie at the patch's corners and
// are exact, not estimates. Offsets are formed in 64 bits.
struct SourceReach {
    double lowX, highX, lowY, highY;
};
SourceReach rotatedSourceReach(const RotateCropCall& call);

// The kernel of rotate_crop: writes every one of the W x H patch cells once
// (none when W or H < 1). The caller makes sure that every offset x - P,
// y - Q and every position within rotatedSourceReach fits 32 bits.
void rotateCrop(const RotateCropCall& call);

namespace plain {
// The step rotateCrop dispatches (core/simd_dispatch.h), as the plain loop,
// under the same limits.
void resampleRotated(const RotateCropCall& call);
}  // namespace plain
