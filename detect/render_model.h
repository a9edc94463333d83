#pragma once
// Drawing of a template into the canvas of one image, every element re-fitted
// to that image: the local maximum search around the element's displaced
// position picks a move, and the stamp of the move's orientation is drawn at
// the move's position with intensity sqrt(best response). The canvas is
// cleared first; other canvases are not touched.
#include <cstdint>

#include "core/map_grid.h"

struct NeighbourTable;

struct RenderModelCall {
    int32_t imageCount;             // N
    int32_t orientationCount;       // O
    int32_t positionShiftLimit;     // L
    int32_t orientationShiftLimit;  // S
    int32_t stampHalfSize;          // h
    int32_t elementCount;           // K; 0 only clears the canvas
    int32_t displacementX;          // added to every element's x
    int32_t displacementY;
    int32_t image;                  // a, 0-based
    const double* extentsX;         // N entries; only entry a is read, through roundArg
    const double* extentsY;
    MapGrid<const float> responseMaps;  // N rows (images) x O columns (orientations)
    const double* const* stamps;        // O pointers, (2h + 1) x (2h + 1) each, column-major
    float* const* canvases;             // N pointers; only canvas a is written
    const double* elementOrientation;   // K entries each, through roundArg
    const double* elementX;
    const double* elementY;

    // Extents of image a, set before it is rendered.
    int32_t extentX;
    int32_t extentY;
};

// The kernel of render_model: builds the neighbourhood table, renders image
// a, releases the table.
void renderModel(RenderModelCall& call);

namespace plain {
// The step renderModel dispatches (core/simd_dispatch.h), as the plain loops:
// clears canvas `image` over its X * Y cells and draws every element
// re-fitted. Limits: every elementX + displacementX and elementY +
// displacementY (after rounding) fits 32 bits.
void renderImage(RenderModelCall& call, const NeighbourTable& table, int32_t image);
}  // namespace plain
