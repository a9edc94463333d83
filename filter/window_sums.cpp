#include "filter/window_sums.h"

#include <atomic>
#include <initializer_list>
#include <new>
#include <thread>

#include "core/scratch.h"
#include "core/worker_pool.h"

namespace {

// The blocks the passes are cut into: columns down which the first pass
// runs, and rows along which the second runs. A block of rows reads a run
// of each column (2 KiB) before it steps to the next column's page: longer
// runs cost fewer page look-ups per value.
constexpr int64_t kColumnsPerChunk = 16;
constexpr int64_t kRowsPerChunk = 256;

// Running sums down columns c0 .. c1 - 1 (at most kColumnsPerChunk) over
// image rows r0 .. r1 - 1, into table rows r0 + 1 .. r1 of the tables asked
// for, the chains of each table advancing together (each is its own chain
// of additions, in row order, from the first value), carried on from and
// left in `running` (per column: value, square, centred, centred square).
template <bool kPlain, bool kCentred>
void sumBandRows(const double* image, int64_t m, int64_t c0, int64_t c1, int64_t r0, int64_t r1, double mean,
                 const SumTables& t, double (*running)[4]) {
    for (int64_t c = c0; c < c1; ++c) {
        const double* in = image + m * c;
        const int64_t at = (m + 1) * (c + 1) + 1;
        double* chain = running[c - c0];
        double value = chain[0], square = chain[1], centred = chain[2], centredSquare = chain[3];
        for (int64_t r = r0; r < r1; ++r) {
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
        chain[0] = value;
        chain[1] = square;
        chain[2] = centred;
        chain[3] = centredSquare;
    }
}

// sumBandRows for the tables asked for.
void sumRowsDown(const double* image, int64_t m, int64_t c0, int64_t c1, int64_t r0, int64_t r1, double mean,
                 const SumTables& t, double (*running)[4]) {
    if (t.values != nullptr && t.centred != nullptr) {
        sumBandRows<true, true>(image, m, c0, c1, r0, r1, mean, t, running);
    } else if (t.values != nullptr) {
        sumBandRows<true, false>(image, m, c0, c1, r0, r1, mean, t, running);
    } else {
        sumBandRows<false, true>(image, m, c0, c1, r0, r1, mean, t, running);
    }
}

// Table columns c0 + 1 .. c1 (those of image columns c0 .. c1 - 1), rows
// r0 + 1 .. r1, of one table: the running sums along the rows, from table
// column 2 on.
void sumBandAlong(int64_t m, int64_t c0, int64_t c1, int64_t r0, int64_t r1, double* table) {
    if (table == nullptr) return;
    for (int64_t c = c0 + 1 > 2 ? c0 + 1 : 2; c <= c1; ++c) {
        const double* before = table + (m + 1) * (c - 1);
        double* here = table + (m + 1) * c;
        for (int64_t r = r0 + 1; r <= r1; ++r) here[r] = before[r] + here[r];
    }
}

}  // namespace

double imageMean(const double* image, int32_t rows, int32_t columns) {
    const int64_t count = static_cast<int64_t>(rows) * columns;
    double sum = 0.0;
    for (int64_t k = 0; k < count; ++k) sum += image[k];
    return sum / static_cast<double>(count);
}

void fillSumTablesInTwoPasses(const double* image, int32_t rows, int32_t columns, double mean, const SumTables& tables) {
    const int64_t m = rows, n = columns;
    const bool plain = tables.values != nullptr, centred = tables.centred != nullptr;
    if (m < 1 || n < 1 || (!plain && !centred)) return;
    const int64_t work = m * n * 2 * ((plain ? 1 : 0) + (centred ? 1 : 0));
    const int64_t columnChunks = (n + kColumnsPerChunk - 1) / kColumnsPerChunk;
    auto down = [&](int64_t chunk, int32_t) {
        const int64_t c0 = chunk * kColumnsPerChunk;
        const int64_t c1 = c0 + kColumnsPerChunk < n ? c0 + kColumnsPerChunk : n;
        double running[kColumnsPerChunk][4] = {};
        sumRowsDown(image, m, c0, c1, 0, m, mean, tables, running);
    };
    parallelChunks(columnChunks, 2 * work, down);
    const int64_t rowChunks = (m + kRowsPerChunk - 1) / kRowsPerChunk;
    auto along = [&](int64_t chunk, int32_t) {
        const int64_t r0 = 1 + chunk * kRowsPerChunk;
        const int64_t r1 = r0 + kRowsPerChunk < m + 1 ? r0 + kRowsPerChunk : m + 1;
        for (double* table : {tables.values, tables.squares, tables.centred, tables.centredSquares}) {
            sumBandAlong(m, 0, n, r0 - 1, r1 - 1, table);
        }
    };
    parallelChunks(rowChunks, work, along);
}

// The one pass: bands of kColumnsPerChunk columns, each taken kRowsPerChunk
// rows at a time: first the running sums down its columns over those rows
// (carried on from the rows before), then, once the band to its left has
// passed those rows (its last column is then final there), the running sums
// along them. Each value is the chain of additions the two passes take, but
// a band's rows are summed along while they are still in the cache.
void fillSumTables(const double* image, int32_t rows, int32_t columns, double mean, const SumTables& tables) {
    const int64_t m = rows, n = columns;
    const bool plain = tables.values != nullptr, centred = tables.centred != nullptr;
    if (m < 1 || n < 1 || (!plain && !centred)) return;
    // The first row and column of zeros.
    for (double* table : {tables.values, tables.squares, tables.centred, tables.centredSquares}) {
        if (table == nullptr) continue;
        for (int64_t r = 0; r <= m; ++r) table[r] = 0.0;
        for (int64_t c = 1; c <= n; ++c) table[(m + 1) * c] = 0.0;
    }
    const int64_t work = m * n * 3 * ((plain ? 1 : 0) + (centred ? 1 : 0));
    const int64_t bands = (n + kColumnsPerChunk - 1) / kColumnsPerChunk;
    // Rows done per band. Bands are taken in order, so the band a band waits
    // for has been taken by a running thread and never waits on a later one.
    std::atomic<int64_t>* done = scratchArray<std::atomic<int64_t>>(static_cast<size_t>(bands));
    for (int64_t b = 0; b < bands; ++b) new (&done[b]) std::atomic<int64_t>(0);
    auto band = [&](int64_t b, int32_t) {
        const int64_t c0 = b * kColumnsPerChunk;
        const int64_t c1 = c0 + kColumnsPerChunk < n ? c0 + kColumnsPerChunk : n;
        double running[kColumnsPerChunk][4] = {};
        for (int64_t r0 = 0; r0 < m; r0 += kRowsPerChunk) {
            const int64_t r1 = r0 + kRowsPerChunk < m ? r0 + kRowsPerChunk : m;
            sumRowsDown(image, m, c0, c1, r0, r1, mean, tables, running);
            if (b > 0) {
                for (int spins = 0; done[b - 1].load(std::memory_order_acquire) < r1; ++spins) {
                    if (spins > 64) std::this_thread::yield();
                }
            }
            for (double* table : {tables.values, tables.squares, tables.centred, tables.centredSquares}) {
                sumBandAlong(m, c0, c1, r0, r1, table);
            }
            done[b].store(r1, std::memory_order_release);
        }
    };
    parallelChunks(bands, work, band);
    scratchFree(done);
}
