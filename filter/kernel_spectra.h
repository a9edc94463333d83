#pragma once
// The whole spectra at n1 x n2 of a bank's complex kernels (real part plus
// i times imaginary part), placed at the tile's origin and divided by n1 n2
// (so the unnormalised inverse transform gives the convolution itself: its
// real part the response to the kernel's real part, its imaginary part the
// response to the imaginary part). Computed in double precision as two
// products with the DFT matrices of the 2h+1 taps, rounded once to single,
// and kept between calls: a pyramid asks for the same few sizes of the same
// bank level after level.
#include <cstdint>

#include "filter/oriented_energy.h"

// The spectrum of kernel q = o + O k starts at float
// q * kernelSpectrumFloats(n1, n2) of the result: n1 x n2 interleaved
// complex values, column-major. Null when the memory could not be had. The
// result stays valid until the next call.
int64_t kernelSpectrumFloats(int32_t n1, int32_t n2);
const float* kernelSpectra(const OrientedEnergyCall& call, int32_t n1, int32_t n2);
