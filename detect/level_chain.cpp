/*
 * Carries one level from its padded image to cropped score maps: filter energies are equalized and
 * saturated in place, pooled into separate maps, widened with zeros where asked, and matched once
 * per angle. All intermediate maps lie in one block supplied by the caller, and the energy part is
 * reused once pooling has read it. The window statistics take a separate path from the same padded
 * image, but may put their maps in that energy part too. On one set of buffers, levelWindows
 * therefore has to run wholly before or after scoreLevel.
 */
#include "detect/level_chain.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/round_arg.h"
#include "core/scratch.h"
#include "detect/match_score.h"
#include "detect/peak_pool.h"
#include "equalize/equalize_local_energy.h"
#include "filter/oriented_energy.h"
#include "filter/window_statistics.h"
#include "maputil/saturate.h"

// With halfWidth 10, 120 padded rows give 100 rows, and widenRows 4 then gives 108 widened rows.
// The first kept row and column stay 1-based here; the cropping calls subtract the 1.
LevelShape levelShape(const ScoreLevelsCall& call, int32_t level) {
    LevelShape s;
    s.rows = roundArg(call.paddedRows[level]) - 2 * call.halfWidth;
    s.columns = roundArg(call.paddedColumns[level]) - 2 * call.halfWidth;
    s.widenRows = roundArg(call.widenRows[level]);
    s.widenColumns = roundArg(call.widenColumns[level]);
    s.widenedRows = s.rows + 2 * s.widenRows;
    s.widenedColumns = s.columns + 2 * s.widenColumns;
    s.firstKeptRow = roundArg(call.firstKeptRow[level]);
    s.keptRows = roundArg(call.keptRows[level]);
    s.firstKeptColumn = roundArg(call.firstKeptColumn[level]);
    s.keptColumns = roundArg(call.keptColumns[level]);
    return s;
}

// The cast comes before the product, so a 50000 x 50000 level counts 2.5e9 values instead of
// overflowing 32 bits.
int64_t levelValues(const LevelShape& s) {
    return static_cast<int64_t>(s.rows) * s.columns;
}

int64_t widenedValues(const LevelShape& s) {
    return static_cast<int64_t>(s.widenedRows) * s.widenedColumns;
}

namespace {

// The buffers' parts in their block, each a whole number of 64-byte lines.
struct ChainLayout {
    int64_t energy, pooled, score, windowBlock, energyMaps, pooledMaps, total;  // byte offsets; total: the size
    // True when the three double maps fit at the start of the energy buffer. They need 24 bytes a
    // value against 4 O for the energies, so without widening this holds from O = 6 on.
    bool windowsInEnergy;
};

// Rounds up to a multiple of 64: 0 stays 0, 1 and 64 give 64, 65 gives 128.
int64_t wholeLines(int64_t bytes) {
    return (bytes + 63) / 64 * 64;
}

// Sizing and placing both go through this function, so they agree only when given the same values,
// widened count and orientation count.
ChainLayout chainLayout(const ScoreLevelsCall& call, int64_t values, int64_t widened) {
    const int64_t O = call.orientationCount;
    const int64_t largest = values > widened ? values : widened;
    ChainLayout l;
    // The energies are spent once the maps are pooled and scored.
    l.windowsInEnergy = O * largest * int64_t(sizeof(float)) >= 3 * values * int64_t(sizeof(double));
    l.energy = 0;
    // Sized by the larger count because the buffer holds O plain maps first and O widened ones
    // later.
    l.pooled = l.energy + wholeLines(O * largest * int64_t(sizeof(float)));
    l.score = l.pooled + wholeLines(O * values * int64_t(sizeof(float)));
    l.windowBlock = l.score + wholeLines(widened * int64_t(sizeof(float)));
    l.energyMaps = l.windowBlock + (l.windowsInEnergy ? 0 : wholeLines(3 * values * int64_t(sizeof(double))));
    l.pooledMaps = l.energyMaps + wholeLines(O * int64_t(sizeof(float*)));
    // 63 bytes more for the first 64-byte boundary of any block.
    l.total = l.pooledMaps + wholeLines(O * int64_t(sizeof(float*))) + 63;
    return l;
}

}  // namespace

int64_t chainBufferBytes(const ScoreLevelsCall& call, int64_t values, int64_t widened) {
    return chainLayout(call, values, widened).total;
}

ChainBuffers placeChainBuffers(const ScoreLevelsCall& call, int64_t values, int64_t widened, void* block) {
    const ChainLayout l = chainLayout(call, values, widened);
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    // An address 40 past a boundary moves on by 24. The outer remainder keeps an aligned address
    // where it is; a shift of 64 would exceed the 63 spare bytes.
    unsigned char* base = static_cast<unsigned char*>(block) + (64 - address % 64) % 64;
    ChainBuffers b;
    b.energy = reinterpret_cast<float*>(base + l.energy);
    b.pooled = reinterpret_cast<float*>(base + l.pooled);
    b.score = reinterpret_cast<float*>(base + l.score);
    b.windowBlock = l.windowsInEnergy ? nullptr : reinterpret_cast<double*>(base + l.windowBlock);
    // The image and the two window maps follow one another at steps of `values`, the largest
    // level's count, so a smaller level leaves gaps between them.
    double* windows = l.windowsInEnergy ? reinterpret_cast<double*>(base + l.energy) : b.windowBlock;
    b.image = windows;
    b.correlation = windows + values;
    b.spread = windows + 2 * values;
    b.energyMaps = reinterpret_cast<float**>(base + l.energyMaps);
    b.pooledMaps = reinterpret_cast<float**>(base + l.pooledMaps);
    return b;
}

namespace {

// The kept rows and columns of a map of `rows` rows, the first kept one at
// (row0, column0) (0-based), into a keptRows x keptColumns output.
template <class T>
void cropKept(const T* map, int64_t rows, int64_t row0, int64_t column0, const LevelShape& s, T* out) {
    // Maps are stored column by column, so each kept column is one contiguous copy. With 100 rows,
    // row0 4 and column0 2, the first copy starts at value 204.
    for (int64_t y = 0; y < s.keptColumns; ++y) {
        const T* in = map + row0 + rows * (column0 + y);
        std::memcpy(out + static_cast<int64_t>(s.keptRows) * y, in, sizeof(T) * static_cast<size_t>(s.keptRows));
    }
}

// The pooled maps with pr rows and pc columns of zeros on each side, into
// the energy buffer (the energies are spent by then).
void widen(const ScoreLevelsCall& call, const LevelShape& s, const ChainBuffers& b) {
    const int64_t m = s.rows, n = s.columns, mw = s.widenedRows, nw = s.widenedColumns;
    for (int32_t o = 0; o < call.orientationCount; ++o) {
        float* out = b.energy + o * mw * nw;
        // Clearing the whole map first leaves the border zero after the columns are copied inside
        // it. With m = 100, pr = 4 and pc = 3, column 0 lands at 4 + 108 * 3 = 328.
        std::memset(out, 0, sizeof(float) * static_cast<size_t>(mw * nw));
        for (int64_t y = 0; y < n; ++y) {
            std::memcpy(out + s.widenRows + mw * (s.widenColumns + y), b.pooledMaps[o] + m * y,
                        sizeof(float) * static_cast<size_t>(m));
        }
        // The pointers now step by the widened size, which is why scoreLevel sets them again for
        // each level.
        b.energyMaps[o] = out;
    }
}

}  // namespace

bool filterLevel(const ScoreLevelsCall& call, int32_t level, float* const* energyMaps) {
    const LevelShape s = levelShape(call, level);
    const OrientedEnergyCall energy = {s.rows, s.columns, call.halfWidth, call.orientationCount, call.scaleCount,
                                       call.paddedLevels[level], static_cast<int64_t>(s.rows) + 2 * call.halfWidth,
                                       call.kernelsReal, call.kernelsImag, energyMaps};
    return orientedEnergy(energy);
}

bool scoreLevel(const ScoreLevelsCall& call, int32_t level, const ChainBuffers& b) {
    const LevelShape s = levelShape(call, level);
    const int64_t mn = levelValues(s);
    for (int32_t o = 0; o < call.orientationCount; ++o) b.energyMaps[o] = b.energy + o * mn;
    if (!filterLevel(call, level, b.energyMaps)) return false;
    return finishLevel(call, level, b.energyMaps, call.floorFractions[level], b);
}

// Changes the maps behind energyMaps. These may be the ones in b.energy, as when scoreLevel calls,
// so nothing may read the energies after widen has run.
bool finishLevel(const ScoreLevelsCall& call, int32_t level, float* const* energyMaps, double floorFraction,
                 const ChainBuffers& b) {
    const LevelShape s = levelShape(call, level);
    const int32_t O = call.orientationCount;
    const int64_t m = s.rows, n = s.columns;
    const double extentX = s.rows, extentY = s.columns;
    for (int32_t o = 0; o < O; ++o) b.pooledMaps[o] = b.pooled + o * m * n;

    // The cast drops const from the table of pointers only; the floats behind it were writable
    // already.
    EqualizeCall<float> equalize = {s.rows, s.columns, O, call.margin, call.halfWindow, call.halfWindow,
                                    floorFraction, MapGrid<float>{const_cast<float**>(energyMaps), O},
                                    nullptr, nullptr, nullptr};
    equalizeLocalEnergy(equalize);

    const SaturateCall saturation = {1, &extentX, &extentY, O, call.saturationLevel,
                                     MapGrid<float>{const_cast<float**>(energyMaps), 1}};
    saturate(saturation);

    const PeakPoolCall pool = {1, &extentX, &extentY, O, call.positionShiftLimit, call.orientationShiftLimit,
                               MapGrid<const float>{energyMaps, 1}, MapGrid<float>{b.pooledMaps, 1}};
    peakPool(pool);

    float** scored = b.pooledMaps;
    // Without widening the widened extents equal the plain ones, so the pooled maps are scored
    // directly and the copy is saved.
    if (s.widenRows > 0 || s.widenColumns > 0) {
        widen(call, s, b);
        scored = b.energyMaps;
    }
    const double widenedX = s.widenedRows, widenedY = s.widenedColumns;
    const int64_t mw = s.widenedRows, nw = s.widenedColumns;
    const int64_t K = call.elementCount;
    for (int32_t a = 0; a < call.angleCount; ++a) {
        // Positions outside the search region are not scored: NaN there.
        const float notScored = std::numeric_limits<float>::quiet_NaN();
        // Refilled for each angle, since the one score buffer would otherwise carry the previous
        // angle's scores into positions this angle leaves out.
        for (int64_t k = 0; k < mw * nw; ++k) b.score[k] = notScored;
        float peakScore = 0.0f;
        double peakX = 0.0, peakY = 0.0;
        MatchScoreCall match = {};
        match.imageCount = 1;
        match.orientationCount = O;
        match.elementCount = call.elementCount;
        match.extentsX = &widenedX;
        match.extentsY = &widenedY;
        // Orientations and displacements hold K entries per angle (K = 30 puts angle 2 at entry
        // 60), while weights and offsets are shared by all angles.
        match.elementOrientation = call.elementOrientation + K * a;
        match.elementDx = call.elementDx + K * a;
        match.elementDy = call.elementDy + K * a;
        match.elementWeight = call.elementWeight;
        match.elementOffset = call.elementOffset;
        match.pooledMaps = MapGrid<const float>{scored, 1};
        match.scoreMaps = &b.score;
        match.peakScore = &peakScore;
        match.peakX = &peakX;
        match.peakY = &peakY;
        match.searchFraction = call.searchFractions[level];
        matchScore(match);
        // The kept region is given relative to the unwidened level, hence the added border:
        // firstKeptRow 1 with widenRows 4 starts at row 4 of the score map.
        cropKept(b.score, mw, s.widenRows + s.firstKeptRow - 1, s.widenColumns + s.firstKeptColumn - 1, s,
                 call.templateScores.map(level, a));
    }
    return true;
}

bool levelWindows(const ScoreLevelsCall& call, int32_t level, const ChainBuffers& b) {
    const LevelShape s = levelShape(call, level);
    const int32_t h = call.halfWidth;
    const int64_t m = s.rows, n = s.columns;
    const double* padded = call.paddedLevels[level];
    // The level's own image: the padded image without its border.
    const int64_t paddedRows = m + 2 * h;
    // With h = 10 and m = 100 a padded column has 120 values, so the image's first value is at 10
    // + 120 * 10 = 1210.
    for (int64_t y = 0; y < n; ++y) {
        std::memcpy(b.image + m * y, padded + h + paddedRows * (h + y), sizeof(double) * static_cast<size_t>(m));
    }
    const WindowStatisticsCall windows = {s.rows, s.columns, call.windowRows, call.windowColumns,
                                          call.referenceRow, call.referenceColumn, call.withCorrelation, 1,
                                          b.image, call.example, b.correlation, b.spread};
    // A failure returns before either output map is written.
    if (!windowStatistics(windows)) return false;
    double* correlation = call.correlationMaps[level];
    if (call.withCorrelation != 0) {
        cropKept(b.correlation, m, s.firstKeptRow - 1, s.firstKeptColumn - 1, s, correlation);
    } else {
        // Without correlation the output is still filled, with zeros, so the caller never finds
        // stale values there.
        const int64_t kept = static_cast<int64_t>(s.keptRows) * s.keptColumns;
        for (int64_t k = 0; k < kept; ++k) correlation[k] = 0.0;
    }
    // The window maps have the level's own m rows, so no widening is added to the crop's start.
    cropKept(b.spread, m, s.firstKeptRow - 1, s.firstKeptColumn - 1, s, call.spreadMaps[level]);
    return true;
}
