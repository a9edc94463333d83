#pragma once
// Maps as the host stores them: column-major, extent X fastest, 1-based
// positions (x, y) at element offset (x - 1) + X * (y - 1); and grids of maps
// taken from a cell array, map (row i, column j) at table entry i + R * j.
// Offsets are formed in 64 bits so that large maps and grids never wrap.
#include <cstdint>

inline int64_t mapOffset(int32_t x, int32_t y, int32_t extentX) {
    return (static_cast<int64_t>(x) - 1) + static_cast<int64_t>(extentX) * (static_cast<int64_t>(y) - 1);
}

template <class T>
struct MapGrid {
    T* const* maps;  // table of data pointers, one per cell
    int32_t rows;    // R

    T* map(int32_t row, int32_t column) const {
        return maps[static_cast<int64_t>(row) + static_cast<int64_t>(rows) * column];
    }
};
