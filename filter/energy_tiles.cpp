#include "filter/energy_tiles.h"

namespace {

// Measured: one tile's energies (its forward transform, then for each of 8
// kernels the product of the spectra, the complex inverse transform and the
// squares), microseconds on one core, the lesser of two runs on an x86-64
// machine with AVX-512 and FFTW 3.3.10's estimated plans. What a tile costs
// is far from its point count times a log: FFTW's estimated plans for some
// sizes are several times slower than for their neighbours (256 x 256, or
// 72 rows by 72 or 200 columns), and tiles of 128 columns are the quickest
// per output at nearly every row count. The lengths are the 2^a 3^b 5^c
// ones that were quick for some shape. Lengths below kShortestTile were
// timed on images small enough to stay in the caches, which a pyramid's
// levels do not: tiles that short are only taken where one holds the whole
// axis. (On the levels of a 512 x 512 photograph's pyramid this choice
// filters in about half the time of tiles chosen by their point count.)
constexpr int32_t kTileLengths[] = {32, 40, 48, 64, 72, 80, 96, 100, 120, 128, 144, 160, 180, 192, 200, 240, 256};
constexpr int32_t kLengthCount = sizeof(kTileLengths) / sizeof(kTileLengths[0]);
constexpr int32_t kShortestTile = 96;
// kTileMicroseconds[i][j]: a tile of kTileLengths[i] rows by kTileLengths[j] columns.
constexpr float kTileMicroseconds[kLengthCount][kLengthCount] = {
    {29.5, 37.7, 34.1, 74.2, 78.7, 91.7, 97, 84.1, 133, 60.4, 117, 148, 168, 142, 272, 258, 266},
    {43.7, 63.3, 56.6, 122, 100, 152, 176, 146, 246, 161, 210, 227, 311, 290, 346, 333, 336},
    {41.9, 62, 51.5, 130, 138, 157, 167, 150, 224, 124, 189, 190, 253, 233, 316, 306, 579},
    {69.8, 108, 97, 185, 187, 286, 297, 256, 465, 336, 428, 433, 577, 583, 650, 691, 657},
    {237, 127, 131, 212, 972, 706, 248, 290, 1212, 269, 395, 466, 564, 539, 1965, 689, 4052},
    {101, 124, 115, 219, 183, 321, 318, 282, 474, 326, 464, 523, 585, 549, 740, 731, 850},
    {128, 174, 159, 350, 272, 487, 480, 443, 563, 358, 462, 525, 742, 681, 843, 809, 892},
    {87.5, 123, 126, 293, 622, 417, 462, 444, 756, 370, 482, 525, 655, 676, 1220, 917, 2472},
    {136, 194, 196, 420, 261, 512, 591, 476, 707, 352, 532, 604, 805, 737, 1015, 924, 950},
    {253, 173, 164, 347, 1322, 1027, 467, 526, 1447, 423, 645, 709, 976, 1110, 2304, 1051, 5005},
    {155, 220, 226, 463, 384, 605, 549, 471, 840, 463, 698, 757, 939, 847, 1163, 1306, 1123},
    {143, 199, 180, 411, 472, 537, 608, 572, 998, 495, 764, 882, 1200, 1179, 1399, 1451, 2131},
    {209, 329, 365, 724, 581, 988, 980, 820, 1386, 930, 956, 1350, 1941, 1267, 1725, 1663, 1725},
    {182, 288, 301, 640, 1269, 919, 884, 781, 1132, 570, 954, 1111, 1643, 1751, 2431, 1663, 4845},
    {266, 333, 348, 705, 586, 822, 877, 778, 1221, 705, 944, 1053, 1444, 1406, 1766, 2209, 2400},
    {318, 294, 271, 646, 654, 1013, 845, 904, 1417, 773, 1106, 1354, 1876, 1627, 2265, 2201, 2336},
    {810, 362, 380, 788, 3524, 2623, 927, 969, 4451, 1050, 1475, 1551, 2003, 1767, 6725, 2309, 13240},
};

int64_t tilesAlong(int32_t extent, int32_t length, int32_t overlap) {
    const int64_t outputs = static_cast<int64_t>(length) - overlap;
    return (extent + outputs - 1) / outputs;
}

bool holdsAxis(int32_t length, int32_t extent, int32_t overlap) {
    return static_cast<int64_t>(length) >= static_cast<int64_t>(extent) + overlap;
}

// The table's lengths that an axis may take: those giving at least one output
// per tile, from kShortestTile on unless shorter ones hold the whole axis, up
// to the first that holds it (a longer one only costs more). Returns their
// range [*first, *last).
void usableLengths(int32_t extent, int32_t overlap, int32_t* first, int32_t* last) {
    *first = 0;
    while (*first < kLengthCount &&
           (kTileLengths[*first] <= overlap ||
            (kTileLengths[*first] < kShortestTile && !holdsAxis(kTileLengths[*first], extent, overlap)))) {
        ++*first;
    }
    *last = *first;
    while (*last < kLengthCount) {
        ++*last;
        if (holdsAxis(kTileLengths[*last - 1], extent, overlap)) break;
    }
}

}  // namespace

EnergyTiles energyTiles(int32_t extentX, int32_t extentY, int32_t halfWidth) {
    const int32_t overlap = 2 * halfWidth;
    int32_t firstX, lastX, firstY, lastY;
    usableLengths(extentX, overlap, &firstX, &lastX);
    usableLengths(extentY, overlap, &firstY, &lastY);
    if (firstX == lastX || firstY == lastY) {
        // Kernels wider than the table's tiles: each axis by the point-count
        // estimate.
        return {overlappingTiles(extentX, overlap), overlappingTiles(extentY, overlap)};
    }
    EnergyTiles best = {{0, 0}, {0, 0}};
    double bestCost = -1.0;
    for (int32_t i = firstX; i < lastX; ++i) {
        const int64_t count1 = tilesAlong(extentX, kTileLengths[i], overlap);
        for (int32_t j = firstY; j < lastY; ++j) {
            const int64_t count2 = tilesAlong(extentY, kTileLengths[j], overlap);
            const double cost = static_cast<double>(count1 * count2) * kTileMicroseconds[i][j];
            if (bestCost < 0.0 || cost < bestCost) {
                best = {{kTileLengths[i], static_cast<int32_t>(count1)}, {kTileLengths[j], static_cast<int32_t>(count2)}};
                bestCost = cost;
            }
        }
    }
    return best;
}
