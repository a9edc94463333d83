#pragma once
// The tiling of one axis for overlap-save FFTs: tiles of one length, each
// giving `length - overlap` outputs, whose circular transform equals the
// linear one there (a window of X rows overlaps by X - 1). The window
// correlation tiles by it; the energies choose their tiles from measured
// times (filter/energy_tiles.h) and come here only for kernels wider than
// the lengths measured.
#include <cstdint>

struct TileAxis {
    int32_t length;
    int32_t count;
};

// The FFT length for an axis of `outputs` outputs: among the 2^a 3^b 5^c
// lengths up to kLongestTile (or 2 overlap + 2 if longer, or the one length
// that holds the whole axis, if shorter), the one of least estimated cost,
// count * length * (log2(length) + a per-point cost): nearly the fewest
// transformed points (at overlap 12: 90 to 256 points, e.g. 4 x 120 for 430
// outputs, 12 x 180 for 2000). Longer tiles waste less on the overlap but
// leave the caches; 256 was the quickest cap when the energies were tiled
// this way, on a pyramid's levels and on 2000 x 2000.
constexpr int32_t kLongestTile = 256;
TileAxis overlappingTiles(int32_t outputs, int32_t overlap);
