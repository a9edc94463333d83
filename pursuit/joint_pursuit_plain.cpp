/*
 * Holds the plain, portable steps of the pursuit around the inhibition: clearing, allocation,
 * first pooling, selection, calibration lookup and release. allocatePooling has to run first,
 * since it creates the tables and fixes the interior bounds that fillPooling and selectElement
 * loop over. fillPooling writes the pooled values, winners and totals; selectElement then reads
 * the totals alone. releasePooling ends the sequence and leaves the table pointers null.
 */
#include "pursuit/joint_pursuit.h"

#include <cmath>

#include "core/scratch.h"
#include "elements/local_max_search.h"

namespace {

// A table of `count` references, then `count` zero-filled maps in entry order.
template <class T>
T** allocateMaps(int64_t count, int64_t cells) {
    T** maps = scratchArray<T*>(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k) maps[k] = scratchArray<T>(static_cast<size_t>(cells));
    return maps;
}

// Each map in entry order, then the table.
template <class T>
void releaseMaps(T**& maps, int64_t count) {
    // The maps go first because the table holds their addresses; freeing it earlier would lose
    // them.
    for (int64_t k = 0; k < count; ++k) scratchFree(maps[k]);
    scratchFree(maps);
    maps = nullptr;
}

void clearCanvas(float* canvas, int64_t cells) {
    for (int64_t k = 0; k < cells; ++k) canvas[k] = 0.0f;
}

}  // namespace

void clearCanvases(const JointPursuitCall& call) {
    // One factor is widened before multiplying, so a 50000 x 50000 canvas gives 2500000000 cells
    // instead of overflowing 32 bits.
    const int64_t cells = static_cast<int64_t>(call.extentX) * call.extentY;
    clearCanvas(call.commonCanvas, cells);
    for (int32_t i = 0; i < call.imageCount; ++i) clearCanvas(call.canvases[i], cells);
}

void allocatePooling(JointPursuitCall& call) {
    const int32_t O = call.orientationCount;
    const int32_t N = call.imageCount;
    const int32_t X = call.extentX;
    const int64_t cells = static_cast<int64_t>(X) * call.extentY;
    const int64_t gridCount = static_cast<int64_t>(N) * O;
    call.pooledTotals = allocateMaps<float>(O, cells);
    call.pooledMaps = allocateMaps<float>(gridCount, cells);
    call.winnerMaps = allocateMaps<int32_t>(gridCount, cells);

    // With L = 3 and h = 8 the margin is 11, so X = 100 gives x = 13 .. 88, 76 positions. X = 25
    // leaves the single position 13, and any smaller X an empty range, which the loops skip.
    const int32_t margin = call.positionShiftLimit + call.stampHalfSize;
    call.xStart = margin + 2;
    call.yStart = margin + 2;
    call.xEnd = call.extentX - margin - 1;
    call.yEnd = call.extentY - margin - 1;
}

void plain::fillPooling(JointPursuitCall& call) {
    const int32_t O = call.orientationCount;
    const int32_t N = call.imageCount;
    const int32_t X = call.extentX;
    // A read-only view of the same maps: pooling reads the responses and leaves changing them to
    // the inhibition.
    const MapGrid<const float> responses = {call.responseMaps.maps, call.responseMaps.rows};
    for (int32_t x = call.xStart; x <= call.xEnd; ++x) {
        for (int32_t y = call.yStart; y <= call.yEnd; ++y) {
            const int64_t offset = mapOffset(x, y, X);
            for (int32_t o = 0; o < O; ++o) {
                float& total = call.pooledTotals[o][offset];
                total = 0.0f;
                for (int32_t i = 0; i < N; ++i) {
                    const SearchResult found =
                        localMaxSearch(call.neighbourTable, responses, X, call.extentY, i, o, x, y);
                    call.pooledMaps[gridEntry(call, i, o)][offset] = found.value;
                    call.winnerMaps[gridEntry(call, i, o)][offset] = found.winner;
                    // Summed in single precision in image order. Another order could round
                    // differently, and the SIMD path has to match these totals bit for bit.
                    total = total + found.value;
                }
            }
        }
    }
}

// Walks down from the last row. With keys 0, 1, 1, 3 a mean of 1 stops at row 2, the higher of the
// equal keys, and a mean of 2 lies halfway between rows 2 and 3. The table needs at least one row;
// with exactly one, that row is returned for every mean. A NaN mean compares false at once and
// takes the last row.
CalibrationValue interpolateCalibration(const JointPursuitCall& call, float mean) {
    const double* key = call.calibrationKey;
    const double* weight = call.calibrationWeight;
    const double* offset = call.calibrationOffset;
    const int32_t last = call.calibrationLength - 1;
    const double m = static_cast<double>(mean);

    // The highest row whose key does not exceed m; the walk stops at row 0.
    int32_t j = last;
    while (j > 0 && key[j] > m) --j;
    if (j == last) return {weight[last], offset[last]};  // not extrapolated above the last key
    if (key[j] > m) return {weight[0], offset[0]};       // nor below the first: row 0 as it stands

    // Here key[j] <= m < key[j + 1], so the divisor is positive and row j + 1 exists. The quotient
    // is rounded to float before it is used in double, which affects the low digits of the
    // results.
    const float f = static_cast<float>((m - key[j]) / (key[j + 1] - key[j]));
    const double fraction = static_cast<double>(f);
    CalibrationValue value;
    value.weight = weight[j] + (weight[j + 1] - weight[j]) * fraction;
    value.offset = offset[j] + (offset[j + 1] - offset[j]) * fraction;
    return value;
}

SelectedElement plain::selectElement(const JointPursuitCall& call) {
    const int32_t O = call.orientationCount;
    const int32_t X = call.extentX;
    SelectedElement best = {-1e10f, 0, call.xStart, call.yStart};
    for (int32_t x = call.xStart; x <= call.xEnd; ++x) {
        for (int32_t y = call.yStart; y <= call.yEnd; ++y) {
            const int64_t offset = mapOffset(x, y, X);
            for (int32_t o = 0; o < O; ++o) {
                const float total = call.pooledTotals[o][offset];
                // The strict comparison keeps the earliest of equal totals and never accepts a
                // NaN, so the loop order decides ties.
                if (total > best.total) best = {total, o, x, y};
            }
        }
    }
    return best;
}

// The map counts are worked out again from the record, so imageCount and orientationCount must
// still hold the values used at allocation.
void releasePooling(JointPursuitCall& call) {
    const int64_t gridCount = static_cast<int64_t>(call.imageCount) * call.orientationCount;
    releaseMaps(call.pooledTotals, call.orientationCount);
    releaseMaps(call.pooledMaps, gridCount);
    releaseMaps(call.winnerMaps, gridCount);
}
