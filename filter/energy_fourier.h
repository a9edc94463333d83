#pragma once
// Oriented energies by FFT on overlapping tiles (overlap-save), the tiles
// chosen by filter/energy_tiles.h. Each tile of n1 x n2 padded pixels yields
// the (n1 - 2h) x (n2 - 2h) outputs whose taps it holds whole: there the
// circular convolution of the tile equals the linear one. A tile's
// real-to-complex spectrum is formed once; each kernel then costs, per tile,
// one product of the tile's whole spectrum (read from its half) with the
// complex kernel's and one complex inverse transform, whose real and
// imaginary parts are the responses to the kernel's two parts: the sum of
// their squares is the energy. (One complex transform of n1 x n2 points was
// quicker than two complex-to-real ones with FFTW's estimated plans at most
// tile sizes.) The tiles go in groups of a fixed count, whose spectra alone are
// held; in each group the tiles, and then its tiles x orientations, are the
// chunks.
#include <cstdint>

#include "filter/oriented_energy.h"

bool fourierEnergy(const OrientedEnergyCall& call);
