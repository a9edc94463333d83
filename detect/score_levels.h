#pragma once
// The detector's maps of N levels of a photograph in one call. Level i is
// given as its padded image: the resampled photograph less its mean, with h
// pixels of mirrored border, (m_i + 2h) x (n_i + 2h). Each level runs the
// chain the detector runs level by level:
//
//   filter energies (filter/oriented_energy.h, the method it chooses)
//   -> equalized with the level's floor fraction (equalize_local_energy.h)
//   -> saturated (maputil/saturate.h) -> pooled (detect/peak_pool.h)
//   -> widened by pr_i rows and pc_i columns of zeros on each side
//   -> the template's score at each angle (detect/match_score.h, the
//      level's search fraction; NaN outside the search region)
//   -> the window statistics of the level's image (the padded image's inner
//      m_i x n_i, filter/window_statistics.h): the correlation with the
//      example where asked for, else 0, and the spread.
//
// A level cut into tiles comes as one entry per tile (its padded part of the
// level), all with the same floorGroups number g >= 1: the equalization's
// floor is then the level's, so each tile's floor fraction is its given one
// times the largest local mean energy over all the level's tiles over the
// tile's own (detect/tile_floors.h; its own where that is not above 0). An
// entry whose number is 0, or shared by no other entry and given no top
// (below), keeps its fraction.
//
// A level too large for one call comes as runs of its tiles, one call each.
// An entry's floorTops value, where it is not NaN, is a largest local mean
// already found for its group (the level's tiles of earlier runs): the
// group's top is then the largest of its tiles' own and their given tops,
// and an entry given a top is a tile of its group even alone. Each entry
// reports its own largest local mean (NaN for one not in a group) and the
// floor fraction it was equalized with, so that the caller can tell which
// tiles of earlier runs saw a top below the level's and score them again.
//
// Of each map only the kept positions are written: rows r0_i .. r0_i +
// rk_i - 1 and columns c0_i .. c0_i + ck_i - 1 of the level (1-based), each
// output rk_i x ck_i, column-major.
//
// Each level's outputs are those of the kernels called one after the other
// on it, whatever the thread count. The largest levels may run one after
// the other with the kernels' own threads (as many as make the least
// estimated time, kernelSpeedup in detect/score_levels.cpp); the others run
// as one job whose chunks are steps of levels, each step's kernels on the
// thread that took it: a level's chain up to the template's scores, its
// window statistics (a step of their own, as they read only the image),
// and for a tile its first part (filtering, largest local mean) and its
// second (the rest), which waits until its level's tiles are all measured
// (the window statistics run around the second parts to fill the threads).
#include <cstdint>

#include "core/map_grid.h"

struct ScoreLevelsCall {
    int32_t levelCount;  // N >= 0
    // Per level, N entries each (integers, read through roundArg).
    const double* paddedRows;       // m_i + 2h, m_i >= 1
    const double* paddedColumns;    // n_i + 2h, n_i >= 1
    const double* firstKeptRow;     // r0_i >= 1
    const double* keptRows;         // rk_i >= 0, r0_i + rk_i - 1 <= m_i
    const double* firstKeptColumn;  // c0_i >= 1
    const double* keptColumns;      // ck_i >= 0, c0_i + ck_i - 1 <= n_i
    const double* widenRows;        // pr_i >= 0
    const double* widenColumns;     // pc_i >= 0
    const double* floorFractions;   // the equalization's floor fraction
    const double* floorGroups;      // 0, or the tiles of one level: see below
    const double* floorTops;        // NaN, or a top already known for the entry's group
    const double* searchFractions;  // match_score's f, whose region fits the widened maps
    // The filter bank (as oriented_energy takes it).
    int32_t halfWidth;         // h
    int32_t orientationCount;  // O
    int32_t scaleCount;        // ns
    const double* kernelsReal;
    const double* kernelsImag;
    // Equalization, saturation and pooling.
    int32_t margin;
    int32_t halfWindow;        // the same along both axes
    double saturationLevel;
    int32_t positionShiftLimit;     // L
    int32_t orientationShiftLimit;  // S
    // The template at each of A angles: K elements per angle, element k of
    // angle a at entry k + K a.
    int32_t elementCount;  // K
    int32_t angleCount;    // A >= 1
    const double* elementOrientation;
    const double* elementDx;
    const double* elementDy;
    const double* elementWeight;  // K entries, the same at every angle
    const double* elementOffset;
    // The windows.
    int32_t windowRows;
    int32_t windowColumns;
    int32_t referenceRow;
    int32_t referenceColumn;
    int32_t withCorrelation;  // 1: correlation with the example; 0: zeros
    const double* example;    // windowRows x windowColumns
    // Inputs and outputs, per level.
    const double* const* paddedLevels;  // N images
    MapGrid<float> templateScores;      // N rows x A columns
    double* const* correlationMaps;     // N
    double* const* spreadMaps;          // N
    double* largestMeans;               // N: each tile's own largest local mean, NaN for the others
    double* usedFractions;              // N: the floor fraction each entry was equalized with
};

// Writes every output. False when FFTW could not be given the memory for
// the transforms' plans or spectra.
bool scoreLevels(const ScoreLevelsCall& call);

// For tests only: every arena of the next calls gets exactly `bytes` bytes
// (0 restores the size made from the levels'), and how many levels the
// last call ran again without one. With a tiny arena every level runs again.
void setArenaBytes(int64_t bytes);
int32_t levelsRunAgain();
// For tests only: how many of the largest levels run alone with the
// kernels' own threads (-1 restores the estimate's choice).
void setLevelsAlone(int32_t count);
// For tests only: every tile's first part in the shared job stops as if its
// arena were full, so its level's second parts wait and run again.
void setSharedMeasuresFail(bool fail);
