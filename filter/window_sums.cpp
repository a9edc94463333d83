#include "filter/window_sums.h"

#include "core/worker_pool.h"

namespace {

// The blocks the passes are cut into: columns down which the first pass
// runs, and rows along which the second runs (64 rows of a column are one
// run of 512 bytes).
constexpr int64_t kColumnsPerChunk = 16;
constexpr int64_t kRowsPerChunk = 64;

inline double summed(SummedValue value, double v, double mean) {
    switch (value) {
        case SummedValue::Plain:
            return v;
        case SummedValue::Square:
            return v * v;
        case SummedValue::Centred:
            return v - mean;
        case SummedValue::CentredSquare:
            break;
    }
    const double centred = v - mean;
    return centred * centred;
}

// Running sums down the columns of one table, into its rows 1 .. m.
void sumDown(const double* image, int64_t m, int64_t c0, int64_t c1, double mean, const SumTable& t) {
    for (int64_t c = c0; c < c1; ++c) {
        const double* in = image + m * c;
        double* out = t.table + (m + 1) * (c + 1) + 1;
        double running = summed(t.value, in[0], mean);
        out[0] = running;
        for (int64_t r = 1; r < m; ++r) {
            running = running + summed(t.value, in[r], mean);
            out[r] = running;
        }
    }
}

// Running sums along rows r0 .. r1 - 1 (of the table's 1 .. m) of one table.
void sumAlong(int64_t m, int64_t n, int64_t r0, int64_t r1, double* table) {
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

void fillSumTables(const double* image, int32_t rows, int32_t columns, double mean, SumTable* tables,
                   int32_t tableCount) {
    const int64_t m = rows, n = columns;
    if (m < 1 || n < 1 || tableCount < 1) return;
    const int64_t work = m * n * tableCount;
    const int64_t columnChunks = (n + kColumnsPerChunk - 1) / kColumnsPerChunk;
    auto down = [&](int64_t chunk, int32_t) {
        const int64_t c0 = chunk * kColumnsPerChunk;
        const int64_t c1 = c0 + kColumnsPerChunk < n ? c0 + kColumnsPerChunk : n;
        for (int32_t k = 0; k < tableCount; ++k) sumDown(image, m, c0, c1, mean, tables[k]);
    };
    parallelChunks(columnChunks, 2 * work, down);
    const int64_t rowChunks = (m + kRowsPerChunk - 1) / kRowsPerChunk;
    auto along = [&](int64_t chunk, int32_t) {
        const int64_t r0 = 1 + chunk * kRowsPerChunk;
        const int64_t r1 = r0 + kRowsPerChunk < m + 1 ? r0 + kRowsPerChunk : m + 1;
        for (int32_t k = 0; k < tableCount; ++k) sumAlong(m, n, r0, r1, tables[k].table);
    };
    parallelChunks(rowChunks, work, along);
}
