#include "filter/window_sums.h"

#include <initializer_list>

#include "core/worker_pool.h"

namespace {

// The blocks the passes are cut into: columns down which the first pass
// runs, and rows along which the second runs. A block of rows reads a run
// of each column (2 KiB) before it steps to the next column's page: longer
// runs cost fewer page look-ups per value.
constexpr int64_t kColumnsPerChunk = 16;
constexpr int64_t kRowsPerChunk = 256;

// Running sums down columns c0 .. c1 - 1 into rows 1 .. m of the tables
// asked for, the chains of each table advancing together (each is its own
// chain of additions, in row order, from the first value).
template <bool kPlain, bool kCentred>
void sumDown(const double* image, int64_t m, int64_t c0, int64_t c1, double mean, const SumTables& t) {
    for (int64_t c = c0; c < c1; ++c) {
        const double* in = image + m * c;
        const int64_t at = (m + 1) * (c + 1) + 1;
        double value = 0.0, square = 0.0, centred = 0.0, centredSquare = 0.0;
        for (int64_t r = 0; r < m; ++r) {
            const double v = in[r];
            if (kPlain) {
                value = r == 0 ? v : value + v;
                square = r == 0 ? v * v : square + v * v;
                t.values[at + r] = value;
                t.squares[at + r] = square;
            }
            if (kCentred) {
                const double d = v - mean;
                centred = r == 0 ? d : centred + d;
                centredSquare = r == 0 ? d * d : centredSquare + d * d;
                t.centred[at + r] = centred;
                t.centredSquares[at + r] = centredSquare;
            }
        }
    }
}

// Running sums along rows r0 .. r1 - 1 (of the table's 1 .. m) of one table.
void sumAlong(int64_t m, int64_t n, int64_t r0, int64_t r1, double* table) {
    if (table == nullptr) return;
    for (int64_t c = 2; c <= n; ++c) {
        const double* before = table + (m + 1) * (c - 1);
        double* here = table + (m + 1) * c;
        for (int64_t r = r0; r < r1; ++r) here[r] = before[r] + here[r];
    }
}

}  // namespace

double imageMean(const double* image, int32_t rows, int32_t columns) {
    const int64_t count = static_cast<int64_t>(rows) * columns;
    double sum = 0.0;
    for (int64_t k = 0; k < count; ++k) sum += image[k];
    return sum / static_cast<double>(count);
}

void fillSumTables(const double* image, int32_t rows, int32_t columns, double mean, const SumTables& tables) {
    const int64_t m = rows, n = columns;
    const bool plain = tables.values != nullptr, centred = tables.centred != nullptr;
    if (m < 1 || n < 1 || (!plain && !centred)) return;
    const int64_t work = m * n * 2 * ((plain ? 1 : 0) + (centred ? 1 : 0));
    const int64_t columnChunks = (n + kColumnsPerChunk - 1) / kColumnsPerChunk;
    auto down = [&](int64_t chunk, int32_t) {
        const int64_t c0 = chunk * kColumnsPerChunk;
        const int64_t c1 = c0 + kColumnsPerChunk < n ? c0 + kColumnsPerChunk : n;
        if (plain && centred) {
            sumDown<true, true>(image, m, c0, c1, mean, tables);
        } else if (plain) {
            sumDown<true, false>(image, m, c0, c1, mean, tables);
        } else {
            sumDown<false, true>(image, m, c0, c1, mean, tables);
        }
    };
    parallelChunks(columnChunks, 2 * work, down);
    const int64_t rowChunks = (m + kRowsPerChunk - 1) / kRowsPerChunk;
    auto along = [&](int64_t chunk, int32_t) {
        const int64_t r0 = 1 + chunk * kRowsPerChunk;
        const int64_t r1 = r0 + kRowsPerChunk < m + 1 ? r0 + kRowsPerChunk : m + 1;
        for (double* table : {tables.values, tables.squares, tables.centred, tables.centredSquares}) {
            sumAlong(m, n, r0, r1, table);
        }
    };
    parallelChunks(rowChunks, work, along);
}
