#pragma once
// The half spectra at n1 x n2 of a bank's kernels, each real and imaginary
// part on its own, placed at the tile's origin and divided by n1 n2 (so the
// unnormalised inverse transform gives the convolution itself). Computed in
// double precision as two products with the DFT matrices of the 2h+1 taps,
// rounded once to single, and kept between calls: a pyramid asks for the
// same few sizes of the same bank level after level.
#include <cstdint>

#include "filter/oriented_energy.h"

// The spectrum of the real part of kernel q = o + O k starts at float
// q * kernelSpectrumFloats(n1, n2) of the result, that of its imaginary part
// at (O ns + q) * kernelSpectrumFloats(n1, n2), each (n1/2 + 1) x n2
// interleaved complex values, column-major. Null when the
// memory could not be had. The result stays valid until the next call.
int64_t kernelSpectrumFloats(int32_t n1, int32_t n2);
const float* kernelSpectra(const OrientedEnergyCall& call, int32_t n1, int32_t n2);
