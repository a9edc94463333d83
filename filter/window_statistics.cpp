// The entry of window_statistics: the window sums, the correlation's
// products and the maps, in chunks of columns.
#include "filter/window_statistics.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "core/scratch.h"
#include "core/worker_pool.h"
#include "filter/window_correlation.h"
#include "filter/window_sums.h"

namespace {

constexpr int64_t kColumnsPerChunk = 16;

// Below this a window's squared deviations count as none, relative to the
// largest sum of squares (or to 1): the window is flat, its correlation 0.
constexpr double kFlatSpread = 1e-12;

struct Layout {
    int64_t m, n;      // the image
    int64_t W1, W2;    // windows that fit along each axis
    int64_t r0, c0;    // where the window with top-left corner (0, 0) is written (0-based)
    double cells;      // X Y
};

// The largest sum of squares of the windows with top-left corner in
// columns j0 .. j1 - 1, NaN left out (-Inf when there is none).
double largestSquares(const WindowStatisticsCall& call, const Layout& L, const double* squares, int64_t j0,
                      int64_t j1) {
    double largest = -std::numeric_limits<double>::infinity();
    for (int64_t j = j0; j < j1; ++j) {
        for (int64_t i = 0; i < L.W1; ++i) {
            const double s = windowSum(squares, L.m + 1, i, j, call.windowRows, call.windowColumns);
            if (s > largest) largest = s;
        }
    }
    return largest;
}

// Column q of a map: the value of window row i (from VALUEAT) where a
// window with its reference there fits, 0 elsewhere.
template <class ValueAt>
void writeColumn(double* map, const Layout& L, int64_t q, ValueAt valueAt) {
    double* out = map + L.m * q;
    const int64_t j = q - L.c0;
    if (j < 0 || j >= L.W2) {
        for (int64_t p = 0; p < L.m; ++p) out[p] = 0.0;
        return;
    }
    for (int64_t p = 0; p < L.r0; ++p) out[p] = 0.0;
    for (int64_t i = 0; i < L.W1; ++i) out[L.r0 + i] = valueAt(i, j);
    for (int64_t p = L.r0 + L.W1; p < L.m; ++p) out[p] = 0.0;
}

void correlationColumn(const WindowStatisticsCall& call, const Layout& L, const double* sums, const double* squares,
                       const double* products, double flatBelow, int64_t q) {
    writeColumn(call.correlation, L, q, [&](int64_t i, int64_t j) {
        const double s1 = windowSum(sums, L.m + 1, i, j, call.windowRows, call.windowColumns);
        const double s2 = windowSum(squares, L.m + 1, i, j, call.windowRows, call.windowColumns);
        const double deviations = s2 - s1 * s1 / L.cells;
        return deviations <= flatBelow ? 0.0 : products[i + L.W1 * j] / std::sqrt(deviations);
    });
}

void spreadColumn(const WindowStatisticsCall& call, const Layout& L, const double* sums, const double* squares,
                  int64_t q) {
    writeColumn(call.spread, L, q, [&](int64_t i, int64_t j) {
        const double mean = windowSum(sums, L.m + 1, i, j, call.windowRows, call.windowColumns) / L.cells;
        const double variance =
            windowSum(squares, L.m + 1, i, j, call.windowRows, call.windowColumns) / L.cells - mean * mean;
        // max(0, v), NaN giving 0 too
        return std::sqrt(variance > 0.0 ? variance : 0.0);
    });
}

void zeroMaps(const WindowStatisticsCall& call, bool withCorrelation, bool withSpread, int64_t count) {
    for (int64_t k = 0; withCorrelation && k < count; ++k) call.correlation[k] = 0.0;
    for (int64_t k = 0; withSpread && k < count; ++k) call.spread[k] = 0.0;
}

}  // namespace

bool windowStatistics(const WindowStatisticsCall& call) {
    const bool withCorrelation = call.withCorrelation != 0, withSpread = call.withSpread != 0;
    Layout L;
    L.m = call.rows;
    L.n = call.columns;
    if (L.m < 1 || L.n < 1 || (!withCorrelation && !withSpread)) return true;
    if (L.m < call.windowRows || L.n < call.windowColumns) {
        zeroMaps(call, withCorrelation, withSpread, L.m * L.n);
        return true;
    }
    L.W1 = L.m - call.windowRows + 1;
    L.W2 = L.n - call.windowColumns + 1;
    L.r0 = call.referenceRow - 1;
    L.c0 = call.referenceColumn - 1;
    L.cells = static_cast<double>(call.windowRows) * static_cast<double>(call.windowColumns);

    const int64_t tableValues = (L.m + 1) * (L.n + 1);
    const int64_t columnChunks = (L.n + kColumnsPerChunk - 1) / kColumnsPerChunk;
    // The tables asked for, each a block of its own.
    const auto table = [&](bool wanted) {
        return wanted ? scratchUnfilledArray<double>(static_cast<size_t>(tableValues)) : nullptr;
    };
    const SumTables sums = {table(withCorrelation), table(withCorrelation), table(withSpread), table(withSpread)};
    double* products = withCorrelation ? scratchArray<double>(static_cast<size_t>(L.W1 * L.W2)) : nullptr;
    double* largest = withCorrelation ? scratchArray<double>(static_cast<size_t>(columnChunks)) : nullptr;
    auto freeScratch = [&] {
        scratchFree(largest);
        scratchFree(products);
        for (double* t : {sums.values, sums.squares, sums.centred, sums.centredSquares}) scratchFree(t);
    };
    if (withCorrelation && !windowCorrelationSums(call, products)) {
        freeScratch();
        return false;
    }
    const double mean = withSpread ? imageMean(call.image, call.rows, call.columns) : 0.0;
    fillSumTables(call.image, call.rows, call.columns, mean, sums);

    const int64_t work = L.m * L.n * 16 * ((withCorrelation ? 1 : 0) + (withSpread ? 1 : 0));
    double flatBelow = 0.0;
    if (withCorrelation) {
        // The largest of each block of window columns, then of the blocks
        // in order (a maximum: the same whatever the blocks).
        const int64_t windowChunks = (L.W2 + kColumnsPerChunk - 1) / kColumnsPerChunk;
        auto findLargest = [&](int64_t chunk, int32_t) {
            const int64_t j0 = chunk * kColumnsPerChunk;
            const int64_t j1 = j0 + kColumnsPerChunk < L.W2 ? j0 + kColumnsPerChunk : L.W2;
            largest[chunk] = largestSquares(call, L, sums.squares, j0, j1);
        };
        parallelChunks(windowChunks, L.W1 * L.W2 * 4, findLargest);
        double overall = 1.0;  // max(1, the largest), NaN left out
        for (int64_t k = 0; k < windowChunks; ++k) {
            if (largest[k] > overall) overall = largest[k];
        }
        flatBelow = kFlatSpread * overall;
    }
    auto writeColumns = [&](int64_t chunk, int32_t) {
        const int64_t q0 = chunk * kColumnsPerChunk;
        const int64_t q1 = q0 + kColumnsPerChunk < L.n ? q0 + kColumnsPerChunk : L.n;
        for (int64_t q = q0; q < q1; ++q) {
            if (withCorrelation) correlationColumn(call, L, sums.values, sums.squares, products, flatBelow, q);
            if (withSpread) spreadColumn(call, L, sums.centred, sums.centredSquares, q);
        }
    };
    parallelChunks(columnChunks, work, writeColumns);
    freeScratch();
    return true;
}
