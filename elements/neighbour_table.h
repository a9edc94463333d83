#pragma once
// The moves an element may make when matched against an image: for every
// orientation, (2L + 1)(2S + 1) entries of a position step along the
// orientation's direction and an orientation shift, in the fixed order the
// local maximum search visits them. All trigonometry and rounding happen here,
// once per call.
#include <cstdint>

struct NeighbourTable {
    int32_t entryCount;        // E = (2L + 1)(2S + 1)
    int32_t orientationCount;  // O, the number of rows of each array
    int32_t** deltaX;          // [orientation][entry]
    int32_t** deltaY;
    int32_t** shiftedOrientation;
};

// Allocates every row from the scratch allocator. Limits: O >= 1, L >= 0,
// S >= 0, S <= O, and E fits in 32 bits.
NeighbourTable buildNeighbourTable(int32_t orientationCount, int32_t positionShiftLimit,
                                   int32_t orientationShiftLimit);

// Releases deltaX, deltaY, shiftedOrientation in turn, rows before row array.
void releaseNeighbourTable(NeighbourTable& table);

// Signed value of a slot: 0 -> 0, 2i - 1 -> -i, 2i -> +i.
inline int32_t slotSignedValue(int32_t slot) {
    const int32_t size = (slot + 1) / 2;
    return (slot % 2 == 1) ? -size : size;
}
