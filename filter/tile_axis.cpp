#include "filter/tile_axis.h"

#include <cmath>
#include <initializer_list>

namespace {

// The work per point of a tile beside its transforms (the spectra's
// products, the loads and stores), in log2 steps of a transform. Measured
// on the pyramid's levels and on 2000 x 2000 at overlap 12: with 0 the
// smallest tiles (48 to 81 points) win the estimate and took 1.2 to 1.7
// times as long; from about 16 on the choice is nearly the fewest
// transformed points (90 to 256), as quick as 256-point tiles.
constexpr double kPointCost = 32.0;

bool fastLength(int64_t n) {
    for (const int64_t p : {2, 3, 5}) {
        while (n % p == 0) n /= p;
    }
    return n == 1;
}

}  // namespace

TileAxis overlappingTiles(int32_t outputs, int32_t overlap) {
    int64_t upper = kLongestTile;
    if (upper < 2 * static_cast<int64_t>(overlap) + 2) upper = 2 * static_cast<int64_t>(overlap) + 2;
    TileAxis best = {0, 0};
    double bestCost = 0.0;
    for (int64_t n = static_cast<int64_t>(overlap) + 1; n <= upper || best.length == 0; ++n) {
        if (!fastLength(n)) continue;
        const int64_t count = (outputs + (n - overlap) - 1) / (n - overlap);
        const double cost = static_cast<double>(count) * n * (std::log2(static_cast<double>(n)) + kPointCost);
        if (best.length == 0 || cost < bestCost || (cost == bestCost && count < best.count)) {
            best = {static_cast<int32_t>(n), static_cast<int32_t>(count)};
            bestCost = cost;
        }
        if (n >= outputs + static_cast<int64_t>(overlap)) break;  // one tile holds the axis: longer ones only cost more
    }
    return best;
}
