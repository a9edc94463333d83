#pragma once
// Statistics of every X x Y window of an m x n image, as the detector reads
// them at each window's reference position: the normalised correlation of
// the window with an example picture, and the window's standard deviation.
//
// A window that fits, with top-left corner (i, j) (0-based, i <= m - X,
// j <= n - Y), is written at (i + refX - 1, j + refY - 1); every other
// element of a map is 0.
//
//   correlation = P / sqrt(V), V = S2 - S1 * S1 / (X Y): S1 and S2 the sums
//                 of the window's values and of their squares, P the sum of
//                 the window times the example, formed in single precision
//                 (filter/window_correlation.h). A window is flat, and its
//                 correlation 0, where V <= 1e-12 max(1, largest S2).
//   spread      = sqrt(max(0, T2 / (X Y) - (T1 / (X Y))^2)): T1 and T2 the
//                 sums of the window's values less the image's mean and of
//                 their squares.
//
// The window sums come from tables of running sums, first down each column
// and then along each row, and four look-ups per window
// (filter/window_sums.h), in double precision: every value that does not
// depend on P has the same bits as those sums taken one after the other.
#include <cstdint>

struct WindowStatisticsCall {
    int32_t rows;              // m >= 0: the image's rows
    int32_t columns;           // n >= 0: its columns
    int32_t windowRows;        // X >= 1
    int32_t windowColumns;     // Y >= 1
    int32_t referenceRow;      // 1 <= refX <= X, 1-based: the window's row that holds its value
    int32_t referenceColumn;   // 1 <= refY <= Y
    int32_t withCorrelation;   // 1: the correlation map is written (and the example read); 0: neither
    int32_t withSpread;        // 1: the spread map is written; 0: not
    const double* image;       // m x n, column-major
    const double* example;     // X x Y, column-major
    double* correlation;       // m x n, column-major
    double* spread;            // m x n, column-major
};

// Writes the maps asked for. False when FFTW could not be given the memory
// for the correlation's plans or the example's spectrum (kept between
// calls), or the window is too large for its tiles
// (filter/window_correlation.h): nothing is written then. Per-call scratch
// comes from core/scratch.h.
bool windowStatistics(const WindowStatisticsCall& call);
