#include "detect/tile_floors.h"

#include <cmath>
#include <limits>

#include "core/scratch.h"

namespace {

// The largest window mean from the table I whose columns already hold the
// running sums down each column: the sums along each row, then each
// window's sum from four of them.
double largestFromColumnSums(double* I, int32_t m, int32_t n, int32_t O, int64_t w, int64_t edge) {
    const int64_t rows = static_cast<int64_t>(m) + 1;
    for (int64_t y = 1; y < n; ++y) {
        double* column = I + rows * (y + 1);
        const double* left = column - rows;
        for (int64_t x = 1; x < rows; ++x) column[x] = left[x] + column[x];
    }
    const double cells = static_cast<double>((2 * w + 1) * (2 * w + 1) * O);
    double largest = std::numeric_limits<double>::quiet_NaN();
    for (int64_t y = edge; y < n - edge; ++y) {
        for (int64_t x = edge; x < m - edge; ++x) {
            const double sum = I[(x + w + 1) + rows * (y + w + 1)] - I[(x - w) + rows * (y + w + 1)] -
                               I[(x + w + 1) + rows * (y - w)] + I[(x - w) + rows * (y - w)];
            const double mean = sum / cells;
            if (!std::isnan(mean) && (std::isnan(largest) || mean > largest)) largest = mean;
        }
    }
    return largest;
}

// The largest local mean over the table of running sums whose columns
// fillColumn(y, column) fills: the m sums down column y of the maps, into
// column[0 .. m - 1] (the table's row 0 is set to 0 here).
template <class FillColumn>
double largestMean(int32_t m, int32_t n, int32_t O, int32_t halfWindow, int32_t margin, FillColumn fillColumn) {
    const int64_t w = halfWindow, edge = static_cast<int64_t>(halfWindow) + margin;
    if (m <= 2 * edge || n <= 2 * edge) return -std::numeric_limits<double>::infinity();
    // I(x, y) for 0 <= x <= m, 0 <= y <= n: the sums over the maps' rows
    // below x and columns below y, 0 on the first row and column.
    const int64_t rows = static_cast<int64_t>(m) + 1;
    double* I = scratchUnfilledArray<double>(static_cast<size_t>(rows * (n + 1)));
    for (int64_t x = 0; x < rows; ++x) I[x] = 0.0;
    for (int64_t y = 0; y < n; ++y) {
        double* column = I + rows * (y + 1);
        column[0] = 0.0;
        fillColumn(y, column + 1);
    }
    const double largest = largestFromColumnSums(I, m, n, O, w, edge);
    scratchFree(I);
    return largest;
}

}  // namespace

double largestLocalMean(const float* const* maps, int32_t m, int32_t n, int32_t O, int32_t halfWindow,
                        int32_t margin) {
    return largestMean(m, n, O, halfWindow, margin, [&](int64_t y, double* column) {
        double down = 0.0;  // the running sum down this column
        for (int64_t x = 0; x < m; ++x) {
            double e = 0.0;
            for (int32_t o = 0; o < O; ++o) e = e + static_cast<double>(maps[o][x + static_cast<int64_t>(m) * y]);
            down = down + e;
            column[x] = down;
        }
    });
}

double largestLocalMeanByColumns(const float* const* maps, int32_t m, int32_t n, int32_t O, int32_t halfWindow,
                                 int32_t margin) {
    return largestMean(m, n, O, halfWindow, margin, [&](int64_t y, double* e) {
        // The column's sums over the maps in its own place, from +0 as one
        // position's chain starts (0 + -0 is +0), then its running sum.
        const int64_t at = static_cast<int64_t>(m) * y;
        for (int64_t x = 0; x < m; ++x) e[x] = 0.0;
        for (int32_t o = 0; o < O; ++o) {
            const float* in = maps[o] + at;
            for (int64_t x = 0; x < m; ++x) e[x] = e[x] + static_cast<double>(in[x]);
        }
        double down = 0.0;
        for (int64_t x = 0; x < m; ++x) {
            down = down + e[x];
            e[x] = down;
        }
    });
}

double tileFloorFraction(double fraction, double top, double own) {
    return own > 0 ? fraction * top / own : fraction;
}
