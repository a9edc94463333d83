#pragma once
// Local maximum pooling of every response map of N images (each with its own
// extents) over O orientations, written into caller-owned pooled maps.
#include <cstdint>

#include "core/map_grid.h"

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

// Builds the neighbourhood table, pools every image whose rounded extents are
// both positive, releases the table.
void peakPool(const PeakPoolCall& call);
