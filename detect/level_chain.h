#pragma once
// One level's chain of kernels (detect/score_levels.h), on buffers the
// caller allocated beforehand: the kernels called here take only their own
// scratch (core/scratch.h), so the chain can run inside a chunk with a
// scratch arena installed.
#include <cstdint>

#include "detect/score_levels.h"

// A level's extents, read once from the call's vectors.
struct LevelShape {
    int32_t rows, columns;                 // m, n
    int32_t widenRows, widenColumns;       // pr, pc
    int32_t widenedRows, widenedColumns;   // m + 2 pr, n + 2 pc
    int32_t firstKeptRow, keptRows;        // 1-based
    int32_t firstKeptColumn, keptColumns;
};

LevelShape levelShape(const ScoreLevelsCall& call, int32_t level);

// What a level's maps take in the buffers, in values.
int64_t levelValues(const LevelShape& s);        // m n
int64_t widenedValues(const LevelShape& s);      // (m + 2 pr) (n + 2 pc)

// The maps between the kernels, for levels of at most `values` and
// `widened` values: O maps of energies (then the widened pooled maps, then
// the level's image and its two full window maps, where they fit), O
// pooled maps and a score map. Every buffer is written before it is read,
// so none is filled beforehand: they may lie in memory that an earlier call
// left (core/scratch_arena.h). Their block is taken on the calling thread.
struct ChainBuffers {
    float* energy;
    float* pooled;
    float* score;
    double* windowBlock;  // the image and the window maps, when the energy buffer cannot hold them
    double* image;
    double* correlation;
    double* spread;
    float** energyMaps;  // O pointers into energy
    float** pooledMaps;  // O pointers into pooled
};
// The bytes the buffers take in one block, and the buffers placed in a
// block of that many bytes (every buffer on a 64-byte boundary inside).
int64_t chainBufferBytes(const ScoreLevelsCall& call, int64_t values, int64_t widened);
ChainBuffers placeChainBuffers(const ScoreLevelsCall& call, int64_t values, int64_t widened, void* block);

// Runs the chain on level `level` up to the template's scores and writes
// them. False when FFTW could not be given the memory for its transforms.
bool scoreLevel(const ScoreLevelsCall& call, int32_t level, const ChainBuffers& buffers);

// The window statistics of level `level` (they read only its image, so
// they may run before, after or beside the rest of its chain) into its
// correlation and spread outputs, through the buffers' image and window
// maps (which may lie in the energy buffer). False as scoreLevel.
bool levelWindows(const ScoreLevelsCall& call, int32_t level, const ChainBuffers& buffers);

// The chain in two parts, for a level cut into tiles whose floor is known
// only once every tile is filtered: the filter energies into O maps of
// m x n values, then the rest of the chain from those energies (changed in
// place) with the given floor fraction, up to the template's scores.
bool filterLevel(const ScoreLevelsCall& call, int32_t level, float* const* energyMaps);
bool finishLevel(const ScoreLevelsCall& call, int32_t level, float* const* energyMaps, double floorFraction,
                 const ChainBuffers& buffers);
