#pragma once
// Local maximum pooling of every response map of N images (each with its own
// extents) over O orientations, written into caller-owned pooled maps.
#include <cstdint>

#include "core/map_grid.h"
#include "elements/neighbour_table.h"

struct PeakPoolCall {
    int32_t imageCount;             // N
    const double* extentsX;         // N entries, read through roundArg
    const double* extentsY;
    int32_t orientationCount;       // O
    int32_t positionShiftLimit;     // L
    int32_t orientationShiftLimit;  // S
    MapGrid<const float> responseMaps;  // N rows x O columns
    MapGrid<float> pooledMaps;          // same layout, written
};

// The kernel of peak_pool: builds the neighbourhood table, pools every image
// whose rounded extents are both positive, releases the table.
void peakPool(const PeakPoolCall& call);

namespace plain {
// The step peakPool dispatches (core/simd_dispatch.h), as the plain loop:
// pools the orientations firstOrientation .. endOrientation - 1 of image i
// (extents X x Y, both at least 1); each pooled map depends only on the
// response maps, so the orientations of an image may be pooled apart.
void poolImage(const PeakPoolCall& call, const NeighbourTable& table, int32_t image, int32_t extentX,
               int32_t extentY, int32_t firstOrientation, int32_t endOrientation);
}  // namespace plain
