#pragma once
// The sums of every window of an image times the example, by FFT on
// overlapping tiles (overlap-save) in single precision: each tile of
// n1 x n2 image pixels, rounded to single (0 past the image), yields the
// (n1 - X + 1) x (n2 - Y + 1) windows it holds whole, where its circular
// correlation with the example equals the linear one. A tile costs one
// real-to-complex transform, a product with the example's conjugated
// spectrum (filter/example_spectrum.h) and one complex-to-real transform;
// the tiles are the chunks, fixed by the image and window sizes alone.
#include <cstdint>

#include "filter/window_statistics.h"

// Writes products[i + (m - X + 1) j], for the window with top-left corner
// (i, j), as the tile's single result over n1 n2 in double. Needs
// m >= X, n >= Y. False when FFTW could not be given the memory for the
// plans or the spectrum, or a tile would pass 2^30 points (windows of
// 2^15 x 2^15 and more): nothing is written then.
bool windowCorrelationSums(const WindowStatisticsCall& call, double* products);
