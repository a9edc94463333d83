#pragma once
// The tiles of the energies' overlap-save FFTs (filter/energy_fourier.h): a
// tile of n1 x n2 padded points gives (n1 - 2h) x (n2 - 2h) outputs. Both
// lengths are chosen together, for the least estimated time of the whole
// image's tiles: count1 * count2 * the measured time of one such tile.
#include <cstdint>

#include "filter/tile_axis.h"

struct EnergyTiles {
    TileAxis rows;     // along x: n1 and the tiles' count
    TileAxis columns;  // along y
};

// At least one output per tile (n > 2h), the counts covering X and Y (0 for
// an empty axis).
EnergyTiles energyTiles(int32_t extentX, int32_t extentY, int32_t halfWidth);
