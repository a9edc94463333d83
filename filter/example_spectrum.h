#pragma once
// The example's conjugated half spectrum at n1 x n2: the example, rounded to
// single, at the origin of an n1 x n2 tile of zeros, transformed by the
// tile's forward plan, its imaginary parts negated, so that a tile's
// spectrum times it, transformed back, is the tile's correlation with the
// example (times n1 n2). Kept between calls for the last sizes and examples
// asked for: a pyramid asks for the same few sizes level after level.
#include <cstdint>

#include "filter/fft_plans.h"

// (n1/2 + 1) x n2 interleaved complex values, column-major, in a buffer
// aligned as the plans want. Null when the memory could not be had. The
// result stays valid until the next call.
const float* exampleSpectrum(const double* example, int32_t X, int32_t Y, int32_t n1, int32_t n2,
                             const TilePlans& plans);
