#include "filter/energy_tiles.h"

#include <initializer_list>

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

bool holdsAxis(int64_t length, int32_t extent, int32_t overlap) {
    return length >= static_cast<int64_t>(extent) + overlap;
}

bool smoothLength(int64_t n) {
    for (const int64_t p : {2, 3, 5}) {
        while (n % p == 0) n /= p;
    }
    return n == 1;
}

// A length an axis may take: its tiles, the table row or column that times
// them and the share of that entry's points they hold.
struct Candidate {
    int32_t length;
    int64_t count;
    int32_t entry;
    double share;
};

// The lengths an axis may take, into `out` (room for kLengthCount); returns
// their number. An axis that one tile shorter than the table's lengths holds
// takes the shortest such tile alone, timed as its share of the shortest
// entry. Otherwise the table's lengths that give at least one output per
// tile, from kShortestTile on unless shorter ones hold the whole axis, up to
// the first that holds it (a longer one only costs more).
int32_t candidates(int32_t extent, int32_t overlap, Candidate* out) {
    int64_t shortest = static_cast<int64_t>(overlap) + 1;
    while (!holdsAxis(shortest, extent, overlap) || !smoothLength(shortest)) ++shortest;
    if (shortest < kTileLengths[0]) {
        out[0] = {static_cast<int32_t>(shortest), 1, 0, static_cast<double>(shortest) / kTileLengths[0]};
        return 1;
    }
    int32_t count = 0;
    for (int32_t i = 0; i < kLengthCount; ++i) {
        const int32_t n = kTileLengths[i];
        if (n <= overlap || (n < kShortestTile && !holdsAxis(n, extent, overlap))) continue;
        out[count++] = {n, tilesAlong(extent, n, overlap), i, 1.0};
        if (holdsAxis(n, extent, overlap)) break;
    }
    return count;
}

}  // namespace

EnergyTiles energyTiles(int32_t extentX, int32_t extentY, int32_t halfWidth) {
    const int32_t overlap = 2 * halfWidth;
    Candidate alongX[kLengthCount], alongY[kLengthCount];
    const int32_t countX = candidates(extentX, overlap, alongX);
    const int32_t countY = candidates(extentY, overlap, alongY);
    if (countX == 0 || countY == 0) {
        // Kernels wider than the table's tiles: each axis by the point-count
        // estimate.
        return {overlappingTiles(extentX, overlap), overlappingTiles(extentY, overlap)};
    }
    EnergyTiles best = {{0, 0}, {0, 0}};
    double bestCost = -1.0;
    for (int32_t i = 0; i < countX; ++i) {
        const Candidate& x = alongX[i];
        for (int32_t j = 0; j < countY; ++j) {
            const Candidate& y = alongY[j];
            const double cost =
                static_cast<double>(x.count * y.count) * kTileMicroseconds[x.entry][y.entry] * x.share * y.share;
            if (bestCost < 0.0 || cost < bestCost) {
                best = {{x.length, static_cast<int32_t>(x.count)}, {y.length, static_cast<int32_t>(y.count)}};
                bestCost = cost;
            }
        }
    }
    return best;
}
