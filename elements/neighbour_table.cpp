/*
 * Turns the limits on position and orientation shifts into three parallel arrays, one row per
 * orientation, so that a search only has to add integers and look up a map. Building fills each
 * row in a fixed entry order; release needs the orientation count kept in the table to free the
 * rows.
 */
#include "elements/neighbour_table.h"

#include <cmath>

#include "core/scratch.h"

namespace {

int32_t** allocateRows(int32_t rowCount, int32_t rowLength) {
    int32_t** rows = scratchArray<int32_t*>(static_cast<size_t>(rowCount));
    for (int32_t o = 0; o < rowCount; ++o) rows[o] = scratchArray<int32_t>(static_cast<size_t>(rowLength));
    return rows;
}

void releaseRows(int32_t** rows, int32_t rowCount) {
    for (int32_t o = 0; o < rowCount; ++o) scratchFree(rows[o]);
    scratchFree(rows);
}

}  // namespace

NeighbourTable buildNeighbourTable(int32_t orientationCount, int32_t positionShiftLimit,
                                   int32_t orientationShiftLimit) {
    const int32_t O = orientationCount;
    const int32_t L = positionShiftLimit;
    const int32_t S = orientationShiftLimit;
    const int32_t shiftSlots = 2 * S + 1;

    NeighbourTable table;
    table.entryCount = (2 * L + 1) * shiftSlots;
    table.orientationCount = O;
    table.deltaX = allocateRows(O, table.entryCount);
    table.deltaY = allocateRows(O, table.entryCount);
    table.shiftedOrientation = allocateRows(O, table.entryCount);

    for (int32_t o = 0; o < O; ++o) {
        const double theta = (static_cast<double>(o) * 3.1415926) / static_cast<double>(O);
        const double cosTheta = std::cos(theta);
        const double sinTheta = std::sin(theta);
        for (int32_t p = 0; p <= 2 * L; ++p) {
            const double step = static_cast<double>(slotSignedValue(p));
            // Adding 0.5 before the floor rounds to the nearest cell, halves upwards: at 45
            // degrees step 2 gives 1.41 and moves 1, step -1 gives -0.71 and moves -1.
            const int32_t dX = static_cast<int32_t>(std::floor(cosTheta * step + 0.5));
            const int32_t dY = static_cast<int32_t>(std::floor(sinTheta * step + 0.5));
            for (int32_t q = 0; q < shiftSlots; ++q) {
                // The orientation shift varies fastest, and entry 0 is no move and no shift, so it
                // wins ties under a strict comparison.
                const int32_t e = shiftSlots * p + q;
                table.deltaX[o][e] = dX;
                table.deltaY[o][e] = dY;
                int32_t r = o + slotSignedValue(q);
                // One wrap is enough because S <= O keeps r within -O..2O - 1: with O = 16,
                // orientation 0 shifted by -1 becomes 15.
                if (r < 0) {
                    r += O;
                } else if (r >= O) {
                    r -= O;
                }
                table.shiftedOrientation[o][e] = r;
            }
        }
    }
    return table;
}

void releaseNeighbourTable(NeighbourTable& table) {
    releaseRows(table.deltaX, table.orientationCount);
    releaseRows(table.deltaY, table.orientationCount);
    releaseRows(table.shiftedOrientation, table.orientationCount);
    table.deltaX = table.deltaY = table.shiftedOrientation = nullptr;
}
