#pragma once
// Sums of an m x n image (or a function of its values) over every X x Y
// window, in double precision, as one table of running sums and four
// look-ups per window. The table is (m + 1) x (n + 1), column-major, with a
// first row and column of zeros: T(r + 1, c + 1) (r, c 0-based) is the sum
// of the values in rows 0 .. r and columns 0 .. c, as cumsum(cumsum(V, 1),
// 2) takes it: first the running sums down each column, then the running
// sums of those along each row, each a chain of additions in index order
// that starts from its first value (not from 0). A window's sum is
// ((T(i + X, j + Y) - T(i, j + Y)) - T(i + X, j)) + T(i, j).
// The tables are cut into fixed bands of columns (the chunks of the worker
// pool) and blocks of rows; each value is the same chain of additions in
// every block and at every thread count.
#include <cstdint>

// The tables of one image, each (m + 1) x (n + 1), or null where not
// wanted: the values and their squares come together, as do the values less
// a mean and their squares.
struct SumTables {
    double* values;          // v
    double* squares;         // v * v
    double* centred;         // v - mean
    double* centredSquares;  // (v - mean) * (v - mean)
};

// The sum of all m n values in index order (from 0), over m n: mean(V(:)).
double imageMean(const double* image, int32_t rows, int32_t columns);

// Fills the tables of one image (m x n, column-major) at once, their first
// row and column of zeros too; `mean` is what the centred values subtract.
// One pass over bands of columns, each band's rows summed along while they
// are in the cache.
void fillSumTables(const double* image, int32_t rows, int32_t columns, double mean, const SumTables& tables);
// The same bits in two passes over whole tables, zero-filled on entry: the
// running sums down every column, then along every row (the reference the
// one pass is tested against).
void fillSumTablesInTwoPasses(const double* image, int32_t rows, int32_t columns, double mean,
                              const SumTables& tables);

// The sum over the window with top-left corner (i, j) (0-based) of a table
// with `tableRows` = m + 1 rows.
inline double windowSum(const double* table, int64_t tableRows, int64_t i, int64_t j, int32_t X, int32_t Y) {
    const double* left = table + tableRows * j;
    const double* right = table + tableRows * (j + Y);
    return ((right[i + X] - right[i]) - left[i + X]) + left[i];
}
