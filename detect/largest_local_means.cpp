#include "detect/largest_local_means.h"

#include <algorithm>

#include "core/call_settings.h"
#include "core/round_arg.h"
#include "core/scratch.h"
#include "core/scratch_arena.h"
#include "core/worker_pool.h"
#include "detect/tile_floors.h"
#include "filter/cache_hold.h"
#include "filter/oriented_energy.h"

namespace {

// The workers of a job hold at most this many bytes together (each an
// image's energy maps and an arena): fewer workers take part where the
// images are larger.
constexpr int64_t kJobBytes = int64_t(3) << 28;

int64_t arenaBytesForTests = 0;
int32_t measuredAgain = 0;

struct ImageShape {
    int32_t rows, columns;  // m, n
};

ImageShape shapeOf(const LargestLocalMeansCall& call, int32_t i) {
    return {roundArg(call.paddedRows[i]) - 2 * call.halfWidth, roundArg(call.paddedColumns[i]) - 2 * call.halfWidth};
}

int64_t valuesOf(const ImageShape& s) {
    return static_cast<int64_t>(s.rows) * s.columns;
}

// The arena of a worker for images of at most `values` map values and
// `padded` padded pixels: the running sums' table ((m + 1)(n + 1) doubles,
// at most 2 values' worth), the filtering's group of tile spectra and its
// image in single precision (below 16 bytes a padded pixel), and its tiles
// (at most 6 MB, less for a small image, so that a small call asks for
// little memory).
int64_t arenaBytes(int64_t values, int64_t padded, int64_t rowsAndColumns) {
    if (arenaBytesForTests > 0) return arenaBytesForTests;
    const int64_t table = 8 * (values + rowsAndColumns + 1);
    const int64_t tiles = std::min(int64_t(4) << 20, 256 * padded) + std::min(int64_t(2) << 20, 128 * padded);
    return table + 16 * padded + tiles + 4096;
}

// Filters image i into the O maps at `energy` and measures them.
bool measure(const LargestLocalMeansCall& call, int32_t i, float* energy, float** maps) {
    const ImageShape s = shapeOf(call, i);
    const int32_t O = call.orientationCount;
    for (int32_t o = 0; o < O; ++o) maps[o] = energy + o * valuesOf(s);
    const OrientedEnergyCall filter = {s.rows, s.columns, call.halfWidth, O, call.scaleCount,
                                       call.paddedImages[i], static_cast<int64_t>(s.rows) + 2 * call.halfWidth,
                                       call.kernelsReal, call.kernelsImag, maps};
    if (!orientedEnergy(filter)) return false;
    call.largestMeans[i] = largestLocalMeanByColumns(maps, s.rows, s.columns, O, call.halfWindow, call.margin);
    return true;
}

// A chunk's outcome: done, out of FFTW's memory, or its arena was too small.
enum : int32_t { kDone = 1, kNoMemory = 0, kArenaTooSmall = -1 };

}  // namespace

void setMeansArenaBytes(int64_t bytes) {
    arenaBytesForTests = bytes > 0 ? bytes : 0;
}

int32_t imagesMeasuredAgain() {
    return measuredAgain;
}

bool largestLocalMeans(const LargestLocalMeansCall& call) {
    const int32_t N = call.imageCount, O = call.orientationCount;
    measuredAgain = 0;
    if (N < 1) return true;
    const int64_t h = call.halfWidth;
    int64_t values = 0, padded = 0, rowsAndColumns = 0;
    for (int32_t i = 0; i < N; ++i) {
        const ImageShape s = shapeOf(call, i);
        values = std::max(values, valuesOf(s));
        padded = std::max(padded, (s.rows + 2 * h) * (s.columns + 2 * h));
        rowsAndColumns = std::max(rowsAndColumns, static_cast<int64_t>(s.rows) + s.columns);
    }
    const int64_t energyValues = O * values;
    const int64_t arena = arenaBytes(values, padded, rowsAndColumns);
    const int64_t perWorker = 4 * energyValues + arena;
    const int64_t fit = std::max<int64_t>(1, kJobBytes / std::max<int64_t>(1, perWorker));
    const int32_t workers = static_cast<int32_t>(std::min<int64_t>(std::min<int64_t>(callThreadCount(), N), fit));

    float** maps = scratchUnfilledArray<float*>(static_cast<size_t>(workers) * O);
    float** energy = scratchUnfilledArray<float*>(static_cast<size_t>(workers));
    for (int32_t w = 0; w < workers; ++w) energy[w] = scratchUnfilledArray<float>(static_cast<size_t>(energyValues));
    bool ok = true;
    if (workers < 2) {
        // One image at a time, each with the kernels' own threads.
        for (int32_t i = 0; i < N && ok; ++i) ok = measure(call, i, energy[0], maps);
    } else {
        unsigned char** arenaMemory = scratchUnfilledArray<unsigned char*>(static_cast<size_t>(workers));
        ScratchArena* arenas = scratchArray<ScratchArena>(static_cast<size_t>(workers));
        for (int32_t w = 0; w < workers; ++w) {
            arenaMemory[w] = scratchUnfilledArray<unsigned char>(static_cast<size_t>(arena));
            arenas[w] = ScratchArena(arenaMemory[w], static_cast<size_t>(arena));
        }
        // The images by falling size (ties in image order), so that the
        // small ones fill the end of the job.
        int32_t* order = scratchUnfilledArray<int32_t>(static_cast<size_t>(N));
        for (int32_t k = 0; k < N; ++k) order[k] = k;
        std::sort(order, order + N, [&](int32_t a, int32_t b) {
            const int64_t va = valuesOf(shapeOf(call, a)), vb = valuesOf(shapeOf(call, b));
            return va != vb ? va > vb : a < b;
        });
        int32_t* outcome = scratchArray<int32_t>(static_cast<size_t>(N));
        auto chunk = [&](int64_t c, int32_t worker) {
            ScratchArenaScope scope(&arenas[worker]);
            try {
                outcome[c] = measure(call, order[c], energy[worker], maps + static_cast<int64_t>(worker) * O)
                                 ? kDone
                                 : kNoMemory;
            } catch (const ScratchArenaFull&) {
                outcome[c] = kArenaTooSmall;
            }
        };
        {
            // No chunk may drop a plan or spectrum that another is using.
            CacheHold hold;
            runChunks(workers, N, chunk);
        }
        for (int32_t c = 0; c < N && ok; ++c) {
            if (outcome[c] == kDone) continue;
            ++measuredAgain;
            ok = measure(call, order[c], energy[0], maps);
        }
        scratchFree(outcome);
        scratchFree(order);
        for (int32_t w = workers - 1; w >= 0; --w) scratchFree(arenaMemory[w]);
        scratchFree(arenas);
        scratchFree(arenaMemory);
    }
    for (int32_t w = workers - 1; w >= 0; --w) scratchFree(energy[w]);
    scratchFree(energy);
    scratchFree(maps);
    return ok;
}
