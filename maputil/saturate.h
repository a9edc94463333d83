#pragma once
// Saturation of single-precision response maps in place: a grid of N images
// x O orientations whose images may differ in extent.
#include <cstdint>

#include "core/map_grid.h"

struct SaturateCall {
    int32_t imageCount;        // N
    const double* extentsX;    // N entries, read through roundArg
    const double* extentsY;
    int32_t orientationCount;  // O
    double saturationLevel;    // s > 0
    MapGrid<float> responseMaps;  // N rows x O columns, each at least X_i * Y_i values
};

// Every value of the first X_i * Y_i of each map of image i is widened,
// transformed with level s and rounded back to single. Images whose rounded
// extent X_i or Y_i is below 1 are skipped.
void saturate(const SaturateCall& call);

namespace plain {
// The step saturate dispatches (core/simd_dispatch.h), as the plain loop:
// the maps of one image, of extents X x Y (both >= 1).
void saturateImage(const SaturateCall& call, int32_t image, int32_t extentX, int32_t extentY);
}  // namespace plain
