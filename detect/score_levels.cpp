// The schedule of score_levels: which levels run with the kernels' own
// threads and which as chunks of one job, and the memory each thread needs.
#include "detect/score_levels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>

#include "core/call_settings.h"
#include "core/scratch.h"
#include "core/scratch_arena.h"
#include "core/worker_pool.h"
#include "core/round_arg.h"
#include "detect/level_chain.h"
#include "detect/tile_floors.h"
#include "filter/cache_hold.h"

namespace {

// The scratch the kernels of one level take (the window statistics' four
// tables and products, the equalization's three tables, the filtering's
// group of tile spectra) stays below this many bytes per padded pixel, plus
// the per-thread tiles and the equalization's per-column blocks; a level
// that needs more runs again without the arena.
constexpr int64_t kArenaBytesPerValue = 56;
constexpr int64_t kArenaBytesBase = int64_t(4) << 20;
constexpr int64_t kArenaBytesPerThread = int64_t(2) << 20;
int64_t arenaBytesForTests = 0;
int32_t runAgain = 0;

// The work of a level, to order and split the levels: its map values.
int64_t levelWork(const LevelShape& s) {
    return levelValues(s) > widenedValues(s) ? levelValues(s) : widenedValues(s);
}

// The arena of a thread that runs the level's kernels on `threads` threads.
int64_t arenaBytes(const ScoreLevelsCall& call, const LevelShape& s, int32_t threads) {
    const int64_t h = call.halfWidth;
    if (arenaBytesForTests > 0) return arenaBytesForTests;
    const int64_t padded = (s.rows + 2 * h) * (s.columns + 2 * h);
    return kArenaBytesPerValue * padded + 3 * 192 * (s.rows + s.columns) + kArenaBytesBase +
           kArenaBytesPerThread * threads;
}

// Level indices by falling work, ties in level order (insertion sort: a
// pyramid has some tens of levels).
void sortByWork(const LevelShape* shapes, int32_t* order, int32_t count) {
    for (int32_t k = 1; k < count; ++k) {
        const int32_t level = order[k];
        int32_t j = k;
        while (j > 0 && levelWork(shapes[order[j - 1]]) < levelWork(shapes[level])) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = level;
    }
}

// A level cut into tiles keeps its tiles' filter energies between its two
// passes when they total at most this many values, and filters them again
// otherwise.
constexpr int64_t kKeptValues = int64_t(1) << 25;

// A level's outcome in the shared job.
enum : int32_t { kScored = 0, kArenaTooSmall = 1, kNoMemory = 2 };

}  // namespace

void setArenaBytes(int64_t bytes) {
    arenaBytesForTests = bytes > 0 ? bytes : 0;
}

int32_t levelsRunAgain() {
    return runAgain;
}

bool scoreLevels(const ScoreLevelsCall& call) {
    const int32_t N = call.levelCount;
    runAgain = 0;
    if (N < 1) return true;
    LevelShape* shapes = scratchArray<LevelShape>(static_cast<size_t>(N));
    int32_t* order = scratchArray<int32_t>(static_cast<size_t>(N));
    // The tiles of levels cut into tiles: entries whose floor group is
    // shared with another entry.
    int32_t* groupOf = scratchArray<int32_t>(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i) groupOf[i] = roundArg(call.floorGroups[i]);
    unsigned char* tiled = scratchArray<unsigned char>(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i) {
        for (int32_t j = 0; j < N && groupOf[i] > 0 && tiled[i] == 0; ++j) {
            if (j != i && groupOf[j] == groupOf[i]) tiled[i] = 1;
        }
    }
    int64_t total = 0, values = 0, widened = 0;
    int32_t whole = 0;  // entries in `order`: the levels of one tile
    for (int32_t i = 0; i < N; ++i) {
        shapes[i] = levelShape(call, i);
        if (tiled[i] == 0) {
            order[whole++] = i;
            total += levelWork(shapes[i]);
        }
        if (levelValues(shapes[i]) > values) values = levelValues(shapes[i]);
        if (widenedValues(shapes[i]) > widened) widened = widenedValues(shapes[i]);
    }
    sortByWork(shapes, order, whole);

    // The levels of more than 1 / threads of the work run one after the
    // other, each kernel on all threads; the rest (the shared job) one level
    // a chunk, largest first, each on the thread that takes it.
    const int32_t threads = callThreadCount();
    int32_t alone = 0;
    while (alone < whole && (threads < 2 || levelWork(shapes[order[alone]]) * threads > total)) ++alone;
    int32_t shared = whole - alone;
    if (shared < 2) {
        alone = whole;
        shared = 0;
    }

    // The calling thread's buffers and arena, made when a level first
    // needs them and reused by every level it runs: a level's scratch
    // then comes from pages already touched.
    bool ok = true;
    ChainBuffers mine = {};
    unsigned char* hereMemory = nullptr;
    ScratchArena here(nullptr, 0);
    auto makeMine = [&] {
        if (hereMemory != nullptr) return;
        mine = allocateChainBuffers(call, values, widened);
        int64_t bytes = 0;
        for (int32_t i = 0; i < N; ++i) bytes = std::max(bytes, arenaBytes(call, shapes[i], threads));
        hereMemory = scratchUnfilledArray<unsigned char>(static_cast<size_t>(bytes));
        here = ScratchArena(hereMemory, static_cast<size_t>(bytes));
    };
    // A step with its scratch from the arena: 1 done, 0 out of FFTW's
    // memory, -1 the arena was too small (the step is then to be run again).
    auto inArena = [&](auto&& step) {
        ScratchArenaScope scope(&here);
        try {
            return step() ? 1 : 0;
        } catch (const ScratchArenaFull&) {
            return -1;
        }
    };
    auto runHere = [&](int32_t level) {
        makeMine();
        const int done = inArena([&] { return scoreLevel(call, level, mine); });
        if (done >= 0) return done == 1;
        ++runAgain;
        return scoreLevel(call, level, mine);
    };

    // Each level cut into tiles, in two passes over its tiles: their filter
    // energies and largest local means, then the rest of the chain with
    // the level's floor.
    for (int32_t first = 0; first < N && ok; ++first) {
        if (tiled[first] == 0) continue;
        const int32_t g = groupOf[first];
        bool firstOfGroup = true;
        for (int32_t j = 0; j < first; ++j) firstOfGroup = firstOfGroup && !(tiled[j] != 0 && groupOf[j] == g);
        if (!firstOfGroup) continue;
        makeMine();
        int32_t count = 0;
        int64_t keptValues = 0;
        for (int32_t i = first; i < N; ++i) {
            if (tiled[i] == 0 || groupOf[i] != g) continue;
            ++count;
            keptValues += levelValues(shapes[i]) * call.orientationCount;
        }
        const bool keep = keptValues <= kKeptValues;
        float* kept = keep ? scratchUnfilledArray<float>(static_cast<size_t>(keptValues)) : nullptr;
        float** keptMaps = scratchUnfilledArray<float*>(static_cast<size_t>(count) * call.orientationCount);
        double* largest = scratchUnfilledArray<double>(static_cast<size_t>(count));
        int32_t* members = scratchUnfilledArray<int32_t>(static_cast<size_t>(count));
        int64_t offset = 0;
        for (int32_t i = first, k = 0; i < N; ++i) {
            if (tiled[i] == 0 || groupOf[i] != g) continue;
            members[k] = i;
            for (int32_t o = 0; o < call.orientationCount; ++o) {
                keptMaps[k * call.orientationCount + o] =
                    keep ? kept + offset + o * levelValues(shapes[i]) : mine.energy + o * levelValues(shapes[i]);
            }
            offset += keep ? levelValues(shapes[i]) * call.orientationCount : 0;
            ++k;
        }
        double top = std::numeric_limits<double>::quiet_NaN();  // the largest, NaN passed over
        for (int32_t k = 0; k < count && ok; ++k) {
            float** maps = keptMaps + k * call.orientationCount;
            const LevelShape& s = shapes[members[k]];
            auto measure = [&] {
                if (!filterLevel(call, members[k], maps)) return false;
                largest[k] = largestLocalMean(maps, s.rows, s.columns, call.orientationCount, call.halfWindow,
                                              call.margin);
                return true;
            };
            int done = inArena(measure);
            if (done < 0) {
                ++runAgain;
                done = measure() ? 1 : 0;
            }
            ok = done == 1;
            if (ok && !std::isnan(largest[k]) && (std::isnan(top) || largest[k] > top)) top = largest[k];
        }
        for (int32_t k = 0; k < count && ok; ++k) {
            const int32_t i = members[k];
            float** maps = keptMaps + k * call.orientationCount;
            const double floor = tileFloorFraction(call.floorFractions[i], top, largest[k]);
            bool filtered = keep;
            auto finish = [&] {
                if (!filtered && !filterLevel(call, i, maps)) return false;
                filtered = false;  // the energies are spent by the chain
                return finishLevel(call, i, maps, floor, mine);
            };
            int done = inArena(finish);
            if (done < 0) {
                ++runAgain;
                done = finish() ? 1 : 0;
            }
            ok = done == 1;
        }
        scratchFree(members);
        scratchFree(largest);
        scratchFree(keptMaps);
        if (kept != nullptr) scratchFree(kept);
    }

    for (int32_t k = 0; k < alone && ok; ++k) ok = runHere(order[k]);

    if (ok && shared > 0) {
        const int32_t* sharedOrder = order + alone;
        const int32_t workers = threads < shared ? threads : shared;
        int64_t jobValues = 0, jobWidened = 0, jobArena = 0;
        for (int32_t k = 0; k < shared; ++k) {
            const LevelShape& s = shapes[sharedOrder[k]];
            if (levelValues(s) > jobValues) jobValues = levelValues(s);
            if (widenedValues(s) > jobWidened) jobWidened = widenedValues(s);
            jobArena = std::max(jobArena, arenaBytes(call, s, 1));
        }
        ChainBuffers* buffers = scratchArray<ChainBuffers>(static_cast<size_t>(workers));
        unsigned char** arenaMemory = scratchArray<unsigned char*>(static_cast<size_t>(workers));
        ScratchArena* arenas = scratchArray<ScratchArena>(static_cast<size_t>(workers));
        for (int32_t w = 0; w < workers; ++w) {
            buffers[w] = allocateChainBuffers(call, jobValues, jobWidened);
            arenaMemory[w] = scratchUnfilledArray<unsigned char>(static_cast<size_t>(jobArena));
            arenas[w] = ScratchArena(arenaMemory[w], static_cast<size_t>(jobArena));
        }
        int32_t* outcome = scratchArray<int32_t>(static_cast<size_t>(shared));
        auto level = [&](int64_t chunk, int32_t worker) {
            ScratchArenaScope scope(&arenas[worker]);
            try {
                outcome[chunk] = scoreLevel(call, sharedOrder[chunk], buffers[worker]) ? kScored : kNoMemory;
            } catch (const ScratchArenaFull&) {
                outcome[chunk] = kArenaTooSmall;
            }
        };
        {
            // No chunk may drop a plan or spectrum that another is using.
            CacheHold hold;
            runChunks(workers, shared, level);
        }
        // A level that did not finish in the job runs again here, where the
        // host's allocator is within reach.
        for (int32_t k = 0; k < shared && ok; ++k) {
            if (outcome[k] == kScored) continue;
            ++runAgain;
            ok = runHere(sharedOrder[k]);
        }
        scratchFree(outcome);
        for (int32_t w = workers - 1; w >= 0; --w) {
            scratchFree(arenaMemory[w]);
            freeChainBuffers(buffers[w]);
        }
        scratchFree(arenas);
        scratchFree(arenaMemory);
        scratchFree(buffers);
    }
    if (hereMemory != nullptr) {
        scratchFree(hereMemory);
        freeChainBuffers(mine);
    }
    scratchFree(tiled);
    scratchFree(groupOf);
    scratchFree(order);
    scratchFree(shapes);
    return ok;
}
