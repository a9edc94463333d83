#pragma once
// Drawing of one element's stamp into a single-precision canvas: each cell
// keeps the strictly larger of its value and intensity * stamp, the product
// formed in double and rounded once to single. NaN never enters.
#include <cstdint>

struct StampSet {
    const double* const* stamps;  // O pointers, stamp o is (2h + 1) x (2h + 1), column-major
    int32_t halfSize;             // h
};

// canvas: extent X x Y; (x0, y0) the 1-based centre, any value; cells outside
// the canvas are neither read nor written.
void drawStamp(float* canvas, int32_t extentX, int32_t extentY, const StampSet& stamps, int32_t orientation,
               int32_t x0, int32_t y0, double intensity);
