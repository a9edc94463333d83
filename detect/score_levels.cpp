// The schedule of score_levels: which levels run with the kernels' own
// threads and which as chunks of one job, and the memory each thread needs.
#include "detect/score_levels.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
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
// that needs more runs again without the arena. The tiles' parts are at
// most kArenaBytesBase and kArenaBytesPerThread, less for a small level,
// whose transforms are no larger than a few times its padded pixels: a
// small call asks for little memory.
constexpr int64_t kArenaBytesPerValue = 48;
constexpr int64_t kArenaBytesBase = int64_t(4) << 20;
constexpr int64_t kArenaBytesPerThread = int64_t(2) << 20;
constexpr int64_t kTileBytesPerValue = 256;
constexpr int64_t kThreadTileBytesPerValue = 128;
int64_t arenaBytesForTests = 0;
int32_t levelsAloneForTests = -1;
bool measuresFailForTests = false;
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
    const int64_t tiles = std::min(kArenaBytesBase, kTileBytesPerValue * padded);
    const int64_t threadTiles = std::min(kArenaBytesPerThread, kThreadTileBytesPerValue * padded);
    return kArenaBytesPerValue * padded + 3 * 192 * (s.rows + s.columns) + tiles + threadTiles * threads;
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
// passes when they total at most this many values (256 MB: a run of a large
// level's tiles, eight of 1024 x 1024 at 8 orientations), and filters them
// again otherwise.
constexpr int64_t kKeptValues = int64_t(1) << 26;

// A step's outcome: done, out of FFTW's memory, or the arena was too small
// (the step is run again where the host's allocator can be reached).
enum : int32_t { kDone = 1, kNoMemory = 0, kArenaTooSmall = -1 };

// A kernel on `threads` threads is taken to run this many times as fast as
// on one (about what the chain's kernels reach on a level of a 512 x 512
// pyramid at 8 threads), to weigh a level's kernels on all threads against
// a share of the job.
double kernelSpeedup(int32_t threads) {
    return threads < 2 ? 1.0 : 0.45 * threads;
}

// The workers of the shared job hold at most this many bytes together
// (buffers and arenas for its largest level each): fewer workers take part
// where its largest level needs more.
constexpr int64_t kSharedJobBytes = int64_t(1) << 29;

// The bytes of one worker of a job whose largest level is s.
int64_t workerBytes(const ScoreLevelsCall& call, const LevelShape& s) {
    const int64_t O = call.orientationCount, v = levelValues(s), w = widenedValues(s);
    const int64_t energy = 4 * O * std::max(v, w);
    const int64_t windows = energy >= 24 * v ? 0 : 24 * v;
    return energy + 4 * O * v + 4 * w + windows + arenaBytes(call, s, 1);
}

// The threads of a job whose largest level is s: at most `threads`, and
// as many as kSharedJobBytes holds (at least 1).
int32_t jobThreads(const ScoreLevelsCall& call, const LevelShape& s, int32_t threads) {
    const int64_t fit = kSharedJobBytes / std::max<int64_t>(1, workerBytes(call, s));
    return static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(threads, fit)));
}

// How many of the levels, by falling work, run alone with the kernels' own
// threads: the count that makes the least estimated time, those levels at
// kernelSpeedup plus the job of the rest (its largest level, or its work
// spread over the job's threads).
int32_t levelsAlone(const ScoreLevelsCall& call, const LevelShape* shapes, const int32_t* order, int32_t count,
                    int32_t threads) {
    if (threads < 2) return count;
    int64_t rest = 0;
    for (int32_t k = 0; k < count; ++k) rest += levelWork(shapes[order[k]]);
    double before = 0.0, best = -1.0;
    int32_t chosen = count;
    for (int32_t k = 0; k <= count; ++k) {
        const double job =
            k < count ? std::max(static_cast<double>(levelWork(shapes[order[k]])),
                                 static_cast<double>(rest) / jobThreads(call, shapes[order[k]], threads))
                      : 0.0;
        const double time = before + job;
        if (best < 0 || time < best) {
            best = time;
            chosen = k;
        }
        if (k < count) {
            before += levelWork(shapes[order[k]]) / kernelSpeedup(threads);
            rest -= levelWork(shapes[order[k]]);
        }
    }
    return count - chosen < 2 ? count : chosen;
}

// One step of a level in the schedule: a level of one tile's chain up to
// the template's scores; the first part (filter energies, largest local
// mean) or the second (the rest up to the scores) of a tile; a level's
// window statistics.
enum class Step : int32_t { Whole, Measure, Finish, Windows };

// A chunk of the shared job: one step of one level.
struct Task {
    Step step;
    int32_t level;
};

// Counts down the tiles of a floor group still to be measured in the shared
// job, flagging the group when a tile's measure did not finish (whatever
// made it stop), so that no second part waits for ever.
class MeasureDone {
public:
    MeasureDone(std::atomic<int32_t>& left, std::atomic<int32_t>& failed) : left_(left), failed_(failed) {}
    ~MeasureDone() {
        if (!finished_) failed_.store(1, std::memory_order_relaxed);
        left_.fetch_sub(1, std::memory_order_release);
    }
    MeasureDone(const MeasureDone&) = delete;
    MeasureDone& operator=(const MeasureDone&) = delete;
    void finished() { finished_ = true; }

private:
    std::atomic<int32_t>& left_;
    std::atomic<int32_t>& failed_;
    bool finished_ = false;
};

// The slots of the memory kept between calls (core/scratch_arena.h).
enum : int32_t { kCallingThreadSlot = 0, kWorkersSlot = 1, kKeptEnergiesSlot = 2 };

// A block for one call: the kept slot's when it holds it, else host scratch
// that the call frees. The host is asked for the block first either way and
// given it back at once, so that a request it cannot meet (or one past the
// own host's budget) raises its out-of-memory error as before.
struct CallBlock {
    unsigned char* memory = nullptr;
    bool fromHost = false;
};

// The first 64-byte boundary in a block (which has 63 bytes to spare).
unsigned char* alignedBlock(unsigned char* memory) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(memory);
    return memory + (64 - address % 64) % 64;
}

CallBlock takeBlock(int32_t slot, int64_t bytes) {
    CallBlock b;
    scratchFree(scratchUnfilledArray<unsigned char>(static_cast<size_t>(bytes)));
    b.memory = static_cast<unsigned char*>(keptScratch(slot, static_cast<size_t>(bytes)));
    if (b.memory == nullptr) {
        b.memory = scratchUnfilledArray<unsigned char>(static_cast<size_t>(bytes));
        b.fromHost = true;
    }
    return b;
}

void giveBack(CallBlock& b) {
    if (b.fromHost && b.memory != nullptr) scratchFree(b.memory);
    b = CallBlock();
}

}  // namespace

void setArenaBytes(int64_t bytes) {
    arenaBytesForTests = bytes > 0 ? bytes : 0;
}

int32_t levelsRunAgain() {
    return runAgain;
}

void setLevelsAlone(int32_t count) {
    levelsAloneForTests = count;
}

void setSharedMeasuresFail(bool fail) {
    measuresFailForTests = fail;
}

bool scoreLevels(const ScoreLevelsCall& call) {
    const int32_t N = call.levelCount;
    const int32_t O = call.orientationCount;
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
        if (groupOf[i] > 0 && !std::isnan(call.floorTops[i])) tiled[i] = 1;
        for (int32_t j = 0; j < N && groupOf[i] > 0 && tiled[i] == 0; ++j) {
            if (j != i && groupOf[j] == groupOf[i]) tiled[i] = 1;
        }
    }
    // Each tile's group by its first entry.
    int32_t* groupLead = scratchArray<int32_t>(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i) {
        groupLead[i] = i;
        for (int32_t j = 0; j < i && tiled[i] != 0; ++j) {
            if (tiled[j] != 0 && groupOf[j] == groupOf[i]) {
                groupLead[i] = j;
                break;
            }
        }
    }
    int64_t values = 0, widened = 0;
    for (int32_t i = 0; i < N; ++i) {
        shapes[i] = levelShape(call, i);
        order[i] = i;
        values = std::max(values, levelValues(shapes[i]));
        widened = std::max(widened, widenedValues(shapes[i]));
    }
    sortByWork(shapes, order, N);
    const int32_t threads = callThreadCount();
    const int32_t alone = levelsAloneForTests >= 0 ? std::min(levelsAloneForTests, N)
                                                   : levelsAlone(call, shapes, order, N, threads);
    const int32_t shared = N - alone;

    // A tile's energies are kept between its passes when its level's
    // tiles total at most kKeptValues values; else the second pass filters
    // it again, into the buffers of the thread that runs it.
    unsigned char* keep = scratchArray<unsigned char>(static_cast<size_t>(N));
    int64_t* keptAt = scratchArray<int64_t>(static_cast<size_t>(N));
    int64_t keptValues = 0;
    for (int32_t i = 0; i < N; ++i) {
        if (tiled[i] == 0) continue;
        int64_t level = 0;
        for (int32_t j = 0; j < N; ++j) {
            if (tiled[j] != 0 && groupOf[j] == groupOf[i]) level += levelValues(shapes[j]) * O;
        }
        keep[i] = level <= kKeptValues ? 1 : 0;
        keptAt[i] = keptValues;
        if (keep[i] != 0) keptValues += levelValues(shapes[i]) * O;
    }
    CallBlock keptBlock;
    if (keptValues > 0) keptBlock = takeBlock(kKeptEnergiesSlot, keptValues * int64_t(sizeof(float)) + 63);
    float* kept = keptValues > 0 ? reinterpret_cast<float*>(alignedBlock(keptBlock.memory)) : nullptr;
    float** tileMaps = scratchUnfilledArray<float*>(static_cast<size_t>(N) * O);
    double* largest = scratchUnfilledArray<double>(static_cast<size_t>(N));
    double* floors = scratchUnfilledArray<double>(static_cast<size_t>(N));

    // The energy maps of tile i on a thread whose buffers are b.
    auto mapsOf = [&](int32_t i, const ChainBuffers& b) {
        float** maps = tileMaps + static_cast<int64_t>(i) * O;
        float* base = keep[i] != 0 ? kept + keptAt[i] : b.energy;
        for (int32_t o = 0; o < O; ++o) maps[o] = base + o * levelValues(shapes[i]);
        return maps;
    };
    // Step `step` of entry i on buffers b; `fresh` is false when a try of
    // it stopped half way (a tile's kept energies are then spent).
    auto runStep = [&](Step step, int32_t i, const ChainBuffers& b, bool fresh) {
        if (step == Step::Whole) return scoreLevel(call, i, b);
        if (step == Step::Windows) return levelWindows(call, i, b);
        float** maps = mapsOf(i, b);
        if (step == Step::Measure) {
            if (!filterLevel(call, i, maps)) return false;
            largest[i] = largestLocalMeanByColumns(maps, shapes[i].rows, shapes[i].columns, O, call.halfWindow,
                                                   call.margin);
            return true;
        }
        if ((keep[i] == 0 || !fresh) && !filterLevel(call, i, maps)) return false;
        return finishLevel(call, i, maps, floors[i], b);
    };
    auto firstStep = [&](int32_t i) {
        return tiled[i] == 0 ? Step::Whole : Step::Measure;
    };

    // The calling thread's buffers and arena, made when a level first
    // needs them and reused by every level it runs: a level's scratch
    // then comes from pages already touched.
    bool ok = true;
    ChainBuffers mine = {};
    CallBlock hereMemory;
    ScratchArena here(nullptr, 0);
    auto makeMine = [&] {
        if (hereMemory.memory != nullptr) return;
        int64_t bytes = 0;
        for (int32_t j = 0; j < N; ++j) bytes = std::max(bytes, arenaBytes(call, shapes[j], threads));
        const int64_t bufferBytes = chainBufferBytes(call, values, widened);
        hereMemory = takeBlock(kCallingThreadSlot, bufferBytes + bytes);
        mine = placeChainBuffers(call, values, widened, hereMemory.memory);
        here = ScratchArena(hereMemory.memory + bufferBytes, static_cast<size_t>(bytes));
    };
    auto runHere = [&](Step step, int32_t i) {
        makeMine();
        {
            ScratchArenaScope scope(&here);
            try {
                return runStep(step, i, mine, true);
            } catch (const ScratchArenaFull&) {
            }
        }
        ++runAgain;
        return runStep(step, i, mine, false);
    };

    // The shared job's buffers and arenas, one set per worker.
    const int32_t workers = shared > 0 ? std::min(jobThreads(call, shapes[order[alone]], threads), shared) : 1;
    int64_t jobValues = 0, jobWidened = 0, jobArena = 0;
    for (int32_t k = alone; k < N; ++k) {
        const LevelShape& s = shapes[order[k]];
        jobValues = std::max(jobValues, levelValues(s));
        jobWidened = std::max(jobWidened, widenedValues(s));
        jobArena = std::max(jobArena, arenaBytes(call, s, 1));
    }
    ChainBuffers* buffers = nullptr;
    CallBlock workerMemory;
    ScratchArena* arenas = nullptr;
    if (shared > 0) {
        buffers = scratchArray<ChainBuffers>(static_cast<size_t>(workers));
        arenas = scratchArray<ScratchArena>(static_cast<size_t>(workers));
        const int64_t bufferBytes = chainBufferBytes(call, jobValues, jobWidened);
        const int64_t perWorker = bufferBytes + jobArena;
        workerMemory = takeBlock(kWorkersSlot, perWorker * workers);
        for (int32_t w = 0; w < workers; ++w) {
            unsigned char* memory = workerMemory.memory + perWorker * w;
            buffers[w] = placeChainBuffers(call, jobValues, jobWidened, memory);
            arenas[w] = ScratchArena(memory + bufferBytes, static_cast<size_t>(jobArena));
        }
    }
    // At most three steps per shared level.
    Task* tasks = scratchUnfilledArray<Task>(static_cast<size_t>(3 * N));
    int32_t* outcome = scratchArray<int32_t>(static_cast<size_t>(3 * N));
    std::atomic<int32_t>* unmeasured = scratchArray<std::atomic<int32_t>>(static_cast<size_t>(N));
    std::atomic<int32_t>* measureFailed = scratchArray<std::atomic<int32_t>>(static_cast<size_t>(N));
    // A tile's floor fraction from the largest local means of its level's
    // tiles and the tops given for them, NaN passed over.
    auto floorOf = [&](int32_t i) {
        double top = std::numeric_limits<double>::quiet_NaN();
        for (int32_t j = 0; j < N; ++j) {
            if (tiled[j] == 0 || groupOf[j] != groupOf[i]) continue;
            for (const double v : {call.floorTops[j], largest[j]}) {
                if (!std::isnan(v) && (std::isnan(top) || v > top)) top = v;
            }
        }
        return tileFloorFraction(call.floorFractions[i], top, largest[i]);
    };
    // Rerunning a step on the calling thread.
    auto runAgainHere = [&](Step step, int32_t i) {
        ++runAgain;
        makeMine();
        ok = runStep(step, i, mine, false);
    };

    // The shared levels' steps as one job: first the whole levels and the
    // tiles' first parts, largest first, then the window statistics of as
    // many levels as there are workers, then the tiles' second parts, then
    // the other window statistics. Chunks are taken in order, so a second
    // part, which waits until its level's tiles are all measured, only ever
    // waits for running first parts; the window statistics before it keep
    // the threads busy meanwhile, the short ones after it fill the end of
    // the job. The order changes which thread runs a step, never its bits.
    int32_t taskCount = 0;
    if (shared > 0) {
        for (int32_t k = alone; k < N; ++k) {
            const int32_t i = order[k];
            tasks[taskCount++] = {firstStep(i), i};
        }
        const int32_t early = alone + std::min(shared, workers);
        for (int32_t k = alone; k < early; ++k) tasks[taskCount++] = {Step::Windows, order[k]};
        for (int32_t k = alone; k < N; ++k) {
            if (tiled[order[k]] != 0) tasks[taskCount++] = {Step::Finish, order[k]};
        }
        for (int32_t k = early; k < N; ++k) tasks[taskCount++] = {Step::Windows, order[k]};
        for (int32_t i = 0; i < N; ++i) {
            new (&unmeasured[i]) std::atomic<int32_t>(0);
            new (&measureFailed[i]) std::atomic<int32_t>(0);
        }
        for (int32_t k = alone; k < N; ++k) {
            if (tiled[order[k]] != 0) unmeasured[groupLead[order[k]]].fetch_add(1, std::memory_order_relaxed);
        }
    }
    auto chunk = [&](int64_t c, int32_t worker) {
        const Task task = tasks[c];
        const int32_t i = task.level;
        if (task.step == Step::Finish) {
            const int32_t lead = groupLead[i];
            for (int spins = 0; unmeasured[lead].load(std::memory_order_acquire) > 0; ++spins) {
                if (spins > 64) std::this_thread::yield();
            }
            if (measureFailed[lead].load(std::memory_order_relaxed) != 0) {
                outcome[c] = kArenaTooSmall;  // runs once its level's tiles are measured again
                return;
            }
            floors[i] = floorOf(i);
        }
        ScratchArenaScope scope(&arenas[worker]);
        if (task.step == Step::Measure) {
            MeasureDone done(unmeasured[groupLead[i]], measureFailed[groupLead[i]]);
            try {
                if (measuresFailForTests) throw ScratchArenaFull();
                outcome[c] = runStep(task.step, i, buffers[worker], true) ? kDone : kNoMemory;
            } catch (const ScratchArenaFull&) {
                outcome[c] = kArenaTooSmall;
            }
            if (outcome[c] == kDone) done.finished();
            return;
        }
        try {
            outcome[c] = runStep(task.step, i, buffers[worker], true) ? kDone : kNoMemory;
        } catch (const ScratchArenaFull&) {
            outcome[c] = kArenaTooSmall;
        }
    };

    // The levels alone, each step with the kernels' own threads; then the
    // shared job; then, on the calling thread, the steps that did not
    // finish in the job (the second parts last, once every tile is
    // measured), and the second parts of the tiles alone.
    for (int32_t k = 0; k < alone && ok; ++k) {
        ok = runHere(firstStep(order[k]), order[k]);
        if (ok) ok = runHere(Step::Windows, order[k]);
    }
    if (ok && shared > 0) {
        {
            // No chunk may drop a plan or spectrum that another is using.
            CacheHold hold;
            runChunks(workers, taskCount, chunk);
        }
        for (int32_t c = 0; c < taskCount && ok; ++c) {
            if (outcome[c] != kDone && tasks[c].step != Step::Finish) runAgainHere(tasks[c].step, tasks[c].level);
        }
    }
    for (int32_t i = 0; i < N && ok; ++i) {
        if (tiled[i] != 0) floors[i] = floorOf(i);
    }
    for (int32_t k = 0; k < alone && ok; ++k) {
        if (tiled[order[k]] != 0) ok = runHere(Step::Finish, order[k]);
    }
    for (int32_t c = 0; c < taskCount && ok; ++c) {
        if (outcome[c] != kDone && tasks[c].step == Step::Finish) runAgainHere(Step::Finish, tasks[c].level);
    }

    for (int32_t i = 0; i < N && ok; ++i) {
        call.largestMeans[i] = tiled[i] != 0 ? largest[i] : std::numeric_limits<double>::quiet_NaN();
        call.usedFractions[i] = tiled[i] != 0 ? floors[i] : call.floorFractions[i];
    }

    scratchFree(measureFailed);
    scratchFree(unmeasured);
    scratchFree(outcome);
    scratchFree(tasks);
    if (shared > 0) {
        giveBack(workerMemory);
        scratchFree(arenas);
        scratchFree(buffers);
    }
    giveBack(hereMemory);
    scratchFree(floors);
    scratchFree(largest);
    scratchFree(tileMaps);
    giveBack(keptBlock);
    scratchFree(keptAt);
    scratchFree(keep);
    scratchFree(groupLead);
    scratchFree(tiled);
    scratchFree(groupOf);
    scratchFree(order);
    scratchFree(shapes);
    return ok;
}
