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
#include "filter/tile_axis.h"

// The tiling of one axis of `extent` outputs: tiles overlapping by the 2h
// points of a kernel (filter/tile_axis.h).
inline TileAxis tileAxis(int32_t extent, int32_t halfWidth) {
    return overlappingTiles(extent, 2 * halfWidth);
}

bool fourierEnergy(const OrientedEnergyCall& call);
