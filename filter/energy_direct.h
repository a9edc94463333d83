#pragma once
// Oriented energies by direct convolution: for each output, the sum over the
// (2h+1)^2 taps of image times kernel, in single precision, taps in
// column-major order of the flipped kernel. The work is cut into one
// orientation and a block of columns per chunk.
#include "filter/oriented_energy.h"

void directEnergy(const OrientedEnergyCall& call);
