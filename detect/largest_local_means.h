#pragma once
// The largest local mean energy of each of N images (the tiles of a level,
// whose equalization floor is the level's: detect/tile_floors.h), before any
// equalization. Image i is given padded as oriented_energy takes it: the
// image with h pixels of border on each side, (m_i + 2h) x (n_i + 2h). Its
// value is largestLocalMean of its O filter energy maps (the maps
// filter/oriented_energy.h makes), the same bits whatever the thread count.
//
// One image runs with the kernels' own threads; several run as one job
// whose chunks are the images, each filtered and measured on the thread
// that took it, on buffers allocated before the job (an image whose
// scratch does not fit its worker's arena runs again on the calling thread
// afterwards).
#include <cstdint>

struct LargestLocalMeansCall {
    // The filter bank (as oriented_energy takes it).
    int32_t orientationCount;  // O
    int32_t halfWidth;         // h
    int32_t scaleCount;        // ns
    const double* kernelsReal;
    const double* kernelsImag;
    // The equalization's windows.
    int32_t margin;
    int32_t halfWindow;
    // The images: N entries each (integers, read through roundArg).
    int32_t imageCount;               // N >= 0
    const double* paddedRows;         // m_i + 2h, m_i >= 1
    const double* paddedColumns;      // n_i + 2h, n_i >= 1
    const double* const* paddedImages;
    double* largestMeans;             // N: written
};

// Writes every largest mean. False when FFTW could not be given the memory
// for the transforms' plans or spectra.
bool largestLocalMeans(const LargestLocalMeansCall& call);

// For tests only: every worker's arena of the next calls gets exactly
// `bytes` bytes (0 restores the size made from the images'), and how many
// images the last call ran again on the calling thread.
void setMeansArenaBytes(int64_t bytes);
int32_t imagesMeasuredAgain();
