#pragma once
// Oriented energies by FFT on overlapping tiles (overlap-save). Each tile of
// n1 x n2 padded pixels yields the (n1 - 2h) x (n2 - 2h) outputs whose taps
// it holds whole: there the circular convolution of the tile equals the
// linear one. A tile's real-to-complex spectrum is formed once; each kernel
// then costs, per tile, two products with the half spectra of its real and
// imaginary parts and two complex-to-real transforms, whose squares are the
// energy. The tiles go in groups of a fixed count, whose spectra alone are
// held; in each group the tiles, and then its tiles x orientations, are the
// chunks.
#include <cstdint>

#include "filter/oriented_energy.h"

// The tiling of one axis: `count` tiles of `length` points, each giving
// `length - 2h` outputs.
struct TileAxis {
    int32_t length;
    int32_t count;
};

// The FFT length for an axis of `extent` outputs: among the 2^a 3^b 5^c
// lengths up to kLongestTile (or the one length that holds the whole axis,
// if shorter), the one of least estimated cost, count * length *
// (log2(length) + a per-point cost): nearly the fewest transformed points
// (at h = 6: 90 to 256 points, e.g. 4 x 120 for 430 outputs, 12 x 180 for
// 2000). Longer tiles waste less on the overlap but leave the caches; 256
// was the quickest cap on the pyramid's levels and on 2000 x 2000.
constexpr int32_t kLongestTile = 256;
TileAxis tileAxis(int32_t extent, int32_t halfWidth);

bool fourierEnergy(const OrientedEnergyCall& call);
