// score_levels through its real mexFunction in the own host: every level's
// maps against the kernels called one after the other on it, at several
// thread counts, with the shared job split to the smallest chunks, with any
// number of the largest levels run alone, and with arenas too small for
// some or all levels (their steps then run again on the calling thread),
// with stale data in the memory kept between calls; and the bad calls
// particular to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/scratch_arena.h"
#include "core/worker_pool.h"
#include "detect/match_score.h"
#include "detect/peak_pool.h"
#include "detect/score_levels.h"
#include "detect/tile_floors.h"
#include "equalize/equalize_local_energy.h"
#include "filter/oriented_energy.h"
#include "filter/window_statistics.h"
#include "host/own/own_host.h"
#include "maputil/saturate.h"
#include "tests/cpp/expect_mex_error.h"

namespace {

using ownhost::dataOf;
using ownhost::Workspace;

// One level: its size inside the border, kept positions, widening, fractions.
struct Level {
    int m, n, r0, rk, c0, ck, pr, pc;
    double floorFraction, searchFraction;
    int group = 0;
    double top = std::nan("");  // a top known for the group, as from an earlier run
    int image = -1;             // which entry's image it takes (-1: its own)
};

// A model of O = 4 orientations, H = halfWidth, 2 scales, K = 3 elements at
// A = 2 angles and a 5 x 4 window read at (3, 2), over the given levels.
struct ChainArgs {
    Workspace ws;
    int O = 4, H, ns = 2, K = 3, A = 2, X = 5, Y = 4, refX = 3, refY = 2, margin = 1, halfWindow = 2;
    int L = 1, S = 1, withCorrelation;
    double saturation = 2.5;
    std::vector<Level> levels;
    std::vector<double> kr, ki, eo, edx, edy, ew, eoff, example;
    std::vector<mxArray*> padded, scores, correlations, spreads;
    mxArray *paddedCells, *scoreCells, *correlationCells, *spreadCells, *largestMeans, *usedFractions;
    std::vector<const mxArray*> args;

    ChainArgs(int halfWidth, std::vector<Level> ls, int correlate = 1)
        : H(halfWidth), withCorrelation(correlate), levels(std::move(ls)) {
        const int taps = (2 * H + 1) * (2 * H + 1) * O * ns;
        for (int k = 0; k < taps; ++k) {
            kr.push_back(std::sin(0.3 * k + 0.1) / (1 + k % 5));
            ki.push_back(std::cos(0.7 * k) / (2 + k % 3));
        }
        eo = {0, 2, 3, 1, 3, 0};
        edx = {0, 2, -1, 1, -2, 0};
        edy = {1, -1, 0, 0, 1, -2};
        ew = {1.5, 0.75, -0.5};
        eoff = {0.25, 0, 0.125};
        for (int k = 0; k < X * Y; ++k) example.push_back(std::cos(0.91 * k));
        const size_t N = levels.size();
        paddedCells = ws.cell(N, 1);
        scoreCells = ws.cell(N, static_cast<size_t>(A));
        correlationCells = ws.cell(N, 1);
        spreadCells = ws.cell(N, 1);
        std::vector<double> pr, pcol, r0, rk, c0, ck, wr, wc, ff, fg, sf, tops;
        for (size_t i = 0; i < N; ++i) {
            const Level& v = levels[i];
            const int rows = v.m + 2 * H, cols = v.n + 2 * H;
            mxArray* p = ws.numeric(mxDOUBLE_CLASS, static_cast<size_t>(rows), static_cast<size_t>(cols));
            const double seed = v.image >= 0 ? v.image : static_cast<double>(i);
            for (int k = 0; k < rows * cols; ++k) {
                dataOf<double>(p)[k] = std::sin(0.37 * k + seed) * std::cos(0.05 * (k % rows)) + 0.01 * (k % 7);
            }
            padded.push_back(p);
            ws.setCell(paddedCells, i, p);
            const size_t kept = static_cast<size_t>(v.rk * v.ck);
            for (int a = 0; a < A; ++a) {
                mxArray* t = ws.numeric(mxSINGLE_CLASS, kept + 2, 1);
                for (size_t k = 0; k < kept + 2; ++k) dataOf<float>(t)[k] = -7.0f;
                scores.push_back(t);
                ws.setCell(scoreCells, i + N * a, t);
            }
            mxArray* c = ws.numeric(mxDOUBLE_CLASS, kept + 2, 1);
            mxArray* d = ws.numeric(mxDOUBLE_CLASS, kept + 2, 1);
            for (size_t k = 0; k < kept + 2; ++k) dataOf<double>(c)[k] = dataOf<double>(d)[k] = -9.0;
            correlations.push_back(c);
            spreads.push_back(d);
            ws.setCell(correlationCells, i, c);
            ws.setCell(spreadCells, i, d);
            pr.push_back(rows);
            pcol.push_back(cols);
            r0.push_back(v.r0);
            rk.push_back(v.rk);
            c0.push_back(v.c0);
            ck.push_back(v.ck);
            wr.push_back(v.pr);
            wc.push_back(v.pc);
            ff.push_back(v.floorFraction);
            fg.push_back(v.group);
            sf.push_back(v.searchFraction);
            tops.push_back(v.top);
        }
        largestMeans = ws.doubles(std::vector<double>(N, -3.0));
        usedFractions = ws.doubles(std::vector<double>(N, -3.0));
        args = {ws.scalar(O), ws.scalar(H), ws.scalar(ns), ws.doubles(kr), ws.doubles(ki), ws.scalar(margin),
                ws.scalar(halfWindow), ws.scalar(saturation), ws.scalar(L), ws.scalar(S), ws.scalar(A),
                ws.scalar(K), ws.doubles(eo), ws.doubles(edx), ws.doubles(edy), ws.doubles(ew), ws.doubles(eoff),
                ws.scalar(X), ws.scalar(Y), ws.scalar(refX), ws.scalar(refY), ws.scalar(withCorrelation),
                ws.doubles(example), ws.scalar(static_cast<double>(N)), ws.doubles(pr), ws.doubles(pcol),
                ws.doubles(r0), ws.doubles(rk), ws.doubles(c0), ws.doubles(ck), ws.doubles(wr), ws.doubles(wc),
                ws.doubles(ff), ws.doubles(fg), ws.doubles(sf), paddedCells, scoreCells, correlationCells, spreadCells,
                ws.doubles(tops), largestMeans, usedFractions};
    }

    // Every written array, in order, as bytes.
    std::vector<std::vector<unsigned char>> outputs() const {
        std::vector<std::vector<unsigned char>> all;
        for (const mxArray* a : scores) all.push_back(*a->storage);
        for (const mxArray* a : correlations) all.push_back(*a->storage);
        for (const mxArray* a : spreads) all.push_back(*a->storage);
        all.push_back(*largestMeans->storage);
        all.push_back(*usedFractions->storage);
        return all;
    }

    // The kernels one after the other on level i, as the plug-ins would run
    // them: score maps per angle, then the correlation and spread, each
    // cropped to the kept positions (and the two values past them as they were).
    void reference(size_t i, std::vector<std::vector<float>>& T, std::vector<double>& C, std::vector<double>& D) const {
        const Level& v = levels[i];
        const int64_t mn = static_cast<int64_t>(v.m) * v.n;
        std::vector<std::vector<float>> R(O, std::vector<float>(mn)), P(O, std::vector<float>(mn));
        std::vector<float*> r(O), p(O);
        for (int o = 0; o < O; ++o) {
            r[o] = R[o].data();
            p[o] = P[o].data();
        }
        const OrientedEnergyCall e = {v.m, v.n, H, O, ns, dataOf<double>(padded[i]), v.m + 2 * H, kr.data(), ki.data(),
                                      r.data()};
        EXPECT_TRUE(orientedEnergy(e));
        EqualizeCall<float> q = {v.m, v.n, O, margin, halfWindow, halfWindow, v.floorFraction,
                                 MapGrid<float>{r.data(), O}, nullptr, nullptr, nullptr};
        equalizeLocalEnergy(q);
        const double x = v.m, y = v.n;
        saturate(SaturateCall{1, &x, &y, O, saturation, MapGrid<float>{r.data(), 1}});
        peakPool(PeakPoolCall{1, &x, &y, O, L, S, MapGrid<const float>{r.data(), 1}, MapGrid<float>{p.data(), 1}});
        const int mw = v.m + 2 * v.pr, nw = v.n + 2 * v.pc;
        std::vector<std::vector<float>> W(O, std::vector<float>(static_cast<size_t>(mw) * nw, 0.0f));
        std::vector<float*> w(O);
        for (int o = 0; o < O; ++o) {
            for (int col = 0; col < v.n; ++col) {
                for (int row = 0; row < v.m; ++row) W[o][(row + v.pr) + mw * (col + v.pc)] = P[o][row + v.m * col];
            }
            w[o] = W[o].data();
        }
        const double xw = mw, yw = nw;
        T.assign(A, {});
        for (int a = 0; a < A; ++a) {
            std::vector<float> score(static_cast<size_t>(mw) * nw, std::numeric_limits<float>::quiet_NaN());
            float* s = score.data();
            float peak = 0;
            double px = 0, py = 0;
            MatchScoreCall match = {};
            match.imageCount = 1;
            match.orientationCount = O;
            match.elementCount = K;
            match.extentsX = &xw;
            match.extentsY = &yw;
            match.elementOrientation = eo.data() + K * a;
            match.elementDx = edx.data() + K * a;
            match.elementDy = edy.data() + K * a;
            match.elementWeight = ew.data();
            match.elementOffset = eoff.data();
            match.pooledMaps = MapGrid<const float>{w.data(), 1};
            match.scoreMaps = &s;
            match.peakScore = &peak;
            match.peakX = &px;
            match.peakY = &py;
            match.searchFraction = v.searchFraction;
            matchScore(match);
            for (int col = 0; col < v.ck; ++col) {
                for (int row = 0; row < v.rk; ++row) {
                    T[a].push_back(score[(v.pr + v.r0 - 1 + row) + mw * (v.pc + v.c0 - 1 + col)]);
                }
            }
            T[a].push_back(-7.0f);
            T[a].push_back(-7.0f);
        }
        std::vector<double> image(mn), fullC(mn, 5.0), fullD(mn);
        for (int col = 0; col < v.n; ++col) {
            for (int row = 0; row < v.m; ++row) {
                image[row + v.m * col] = dataOf<double>(padded[i])[(H + row) + (v.m + 2 * H) * (H + col)];
            }
        }
        const WindowStatisticsCall ws_ = {v.m, v.n, X, Y, refX, refY, withCorrelation, 1, image.data(), example.data(),
                                          fullC.data(), fullD.data()};
        EXPECT_TRUE(windowStatistics(ws_));
        C.clear();
        D.clear();
        for (int col = 0; col < v.ck; ++col) {
            for (int row = 0; row < v.rk; ++row) {
                C.push_back(withCorrelation ? fullC[(v.r0 - 1 + row) + v.m * (v.c0 - 1 + col)] : 0.0);
                D.push_back(fullD[(v.r0 - 1 + row) + v.m * (v.c0 - 1 + col)]);
            }
        }
        C.insert(C.end(), {-9.0, -9.0});
        D.insert(D.end(), {-9.0, -9.0});
    }

    void expectReference() const {
        for (size_t i = 0; i < levels.size(); ++i) {
            SCOPED_TRACE("level " + std::to_string(i + 1));
            std::vector<std::vector<float>> T;
            std::vector<double> C, D;
            reference(i, T, C, D);
            for (int a = 0; a < A; ++a) {
                const mxArray* t = scores[i * A + a];
                ASSERT_EQ(std::memcmp(dataOf<float>(t), T[a].data(), T[a].size() * sizeof(float)), 0) << "angle " << a;
            }
            EXPECT_EQ(std::vector<double>(dataOf<double>(correlations[i]), dataOf<double>(correlations[i]) + C.size()), C);
            EXPECT_EQ(std::vector<double>(dataOf<double>(spreads[i]), dataOf<double>(spreads[i]) + D.size()), D);
        }
    }
};

// A pyramid's worth of levels: one large, two widened ones (the second
// keeps every position: its elements read the zeros of the widening, and
// its last row and column lie outside the search region, so they must stay
// NaN), small ones, one smaller than the window's margin.
std::vector<Level> pyramid() {
    return {{40, 36, 3, 34, 2, 33, 0, 0, 0.2, 0.45},  {29, 31, 2, 25, 4, 20, 0, 0, 0.1, 0.4},
            {12, 30, 3, 8, 2, 27, 5, 0, 0.3, 0.46},   {10, 9, 1, 10, 1, 9, 3, 2, 0.2, 0.25},
            {14, 13, 3, 10, 2, 10, 0, 0, 0.0, 0.3},
            {9, 11, 3, 5, 2, 8, 0, 0, 0.5, 0.36},     {7, 6, 3, 3, 2, 3, 0, 0, 0.2, 0.2},
            {5, 4, 3, 1, 2, 1, 0, 0, 0.2, 0.0}};
}

// The pyramid with its first level as three tiles of one floor group.
std::vector<Level> withTiles() {
    std::vector<Level> levels = pyramid();
    levels.insert(levels.begin(), {{30, 26, 3, 26, 2, 10, 0, 0, 0.2, 0.4, 1},
                                   {30, 26, 3, 26, 2, 10, 0, 0, 0.2, 0.4, 1},
                                   {30, 20, 3, 26, 2, 10, 0, 0, 0.2, 0.4, 1},
                                   {14, 13, 3, 10, 2, 10, 0, 0, 0.1, 0.3, 2}});  // a group of one
    return levels;
}

void callAt(ChainArgs& a, const char* threads) {
    setenv("KERNELS_THREADS", threads, 1);
    ownhost::callMex(0, a.args);
    unsetenv("KERNELS_THREADS");
}

TEST(ScoreLevelsAdapter, EachLevelAsTheKernelsOneAfterTheOther) {
    for (int h : {2, 4}) {         // the direct sums and the Fourier tiles
        for (int correlate : {1, 0}) {
            SCOPED_TRACE("halfWidth " + std::to_string(h) + ", correlation " + std::to_string(correlate));
            ChainArgs a(h, pyramid(), correlate);
            callAt(a, "1");
            a.expectReference();
        }
    }
}

TEST(ScoreLevelsAdapter, TilesOfALevelShareItsFloor) {
    // Tiles of one level get other floors than the same parts alone; a
    // group of one keeps its fraction, and the other levels are as alone.
    ChainArgs tiles(4, withTiles()), alone(4, withTiles());
    for (int i = 0; i < 4; ++i) dataOf<double>(alone.args[33])[i] = 0;
    callAt(tiles, "1");
    callAt(alone, "1");
    const auto a = tiles.outputs(), b = alone.outputs();
    const size_t N = tiles.levels.size();
    // Each entry's own largest local mean where it is a tile, and the
    // fraction it was equalized with: the group's for the tiles, the given
    // one for the group of one and the whole levels.
    const double* largest = dataOf<double>(tiles.largestMeans);
    const double* used = dataOf<double>(tiles.usedFractions);
    const double top = std::max({largest[0], largest[1], largest[2]});
    for (size_t i = 0; i < N; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        if (i < 3) {
            EXPECT_GT(largest[i], 0.0);
            EXPECT_EQ(used[i], 0.2 * top / largest[i]);
        } else {
            EXPECT_TRUE(std::isnan(largest[i]));
            EXPECT_EQ(used[i], tiles.levels[i].floorFraction);
        }
    }
    int differ = 0;
    for (size_t i = 0; i < N; ++i) {
        for (int k = 0; k < tiles.A; ++k) differ += a[i * tiles.A + k] != b[i * tiles.A + k] ? 1 : 0;
        if (i >= 3) {
            EXPECT_EQ(a[i * tiles.A], b[i * tiles.A]) << "level " << i + 1;
        }
    }
    EXPECT_GE(differ, 2);
    EXPECT_EQ(std::vector<std::vector<unsigned char>>(a.begin() + 2 * N, a.end() - 2),
              std::vector<std::vector<unsigned char>>(b.begin() + 2 * N, b.end() - 2));  // the window maps
}

TEST(ScoreLevelsAdapter, TopsGivenForARunOfALevelsTiles) {
    // The level's three tiles in one call, against runs of them in calls of
    // their own, each given the largest local mean of the others as its
    // group's top: the same bits and fractions. A top below the tile's own
    // changes nothing; a top above every tile's raises the floor.
    ChainArgs whole(4, withTiles());
    callAt(whole, "1");
    const double* largest = dataOf<double>(whole.largestMeans);
    const std::vector<Level> all = withTiles();
    const std::vector<std::vector<int>> runs = {{0, 1}, {2}, {0}, {1, 2}};
    for (const std::vector<int>& run : runs) {
        SCOPED_TRACE("a run of " + std::to_string(run.size()) + " from tile " + std::to_string(run[0] + 1));
        double others = -HUGE_VAL;
        for (int k = 0; k < 3; ++k) {
            if (std::find(run.begin(), run.end(), k) == run.end()) others = std::max(others, largest[k]);
        }
        std::vector<Level> levels;
        for (int k : run) {
            levels.push_back(all[k]);
            levels.back().top = others;
            levels.back().image = k;
        }
        ChainArgs part(4, levels);
        callAt(part, "3");
        for (size_t j = 0; j < run.size(); ++j) {
            const int k = run[j];
            for (int a = 0; a < part.A; ++a) {
                EXPECT_EQ(*part.scores[j * part.A + a]->storage, *whole.scores[k * whole.A + a]->storage);
            }
            EXPECT_EQ(*part.correlations[j]->storage, *whole.correlations[k]->storage);
            EXPECT_EQ(dataOf<double>(part.largestMeans)[j], largest[k]);
            EXPECT_EQ(dataOf<double>(part.usedFractions)[j], dataOf<double>(whole.usedFractions)[k]);
        }
    }
    std::vector<Level> low = {all[0]}, high = {all[0]};
    low[0].top = 0.5 * largest[0];
    high[0].top = 4 * std::max({largest[0], largest[1], largest[2]});
    ChainArgs below(4, low), above(4, high);
    for (ChainArgs* a : {&below, &above}) callAt(*a, "1");
    EXPECT_EQ(dataOf<double>(below.usedFractions)[0], 0.2 * largest[0] / largest[0]);
    EXPECT_EQ(dataOf<double>(above.usedFractions)[0], 0.2 * high[0].top / largest[0]);
    EXPECT_NE(*above.scores[0]->storage, *below.scores[0]->storage);
}

TEST(ScoreLevelsAdapter, SameBitsAtEveryThreadCountAndSchedule) {
    ChainArgs first(4, withTiles());
    callAt(first, "1");
    const auto want = first.outputs();
    const int32_t N = static_cast<int32_t>(withTiles().size());
    for (const char* threads : {"2", "3", "8"}) {
        for (int split : {0, 1}) {
            for (int64_t arena : {int64_t(0), int64_t(64)}) {
                SCOPED_TRACE(std::string(threads) + " threads, split " + std::to_string(split) + ", arena " +
                             std::to_string(arena));
                if (split) setParallelWorkThreshold(0);
                setArenaBytes(arena);  // 64: far too small, every level runs again
                ChainArgs a(4, withTiles());
                callAt(a, threads);
                resetParallelWorkThreshold();
                setArenaBytes(0);
                EXPECT_EQ(a.outputs(), want);
                // Counted once in the shared job and once on the calling thread.
                if (arena > 0) {
                    EXPECT_GE(levelsRunAgain(), N);
                } else {
                    EXPECT_EQ(levelsRunAgain(), 0);
                }
                EXPECT_EQ(ownhost::liveBlockCount(), 0u);
            }
        }
    }
}

TEST(ScoreLevelsAdapter, SameBitsWhicheverLevelsRunAlone) {
    // By falling size the levels are 40 x 36, 29 x 31, then the three tiles:
    // three alone leave a level's tiles part alone, part in the shared job.
    // Arenas between one too small for any level (64 bytes, first) and the
    // default make some steps run again, but not all.
    ChainArgs first(4, withTiles());
    callAt(first, "1");
    const auto want = first.outputs();
    const int32_t N = static_cast<int32_t>(withTiles().size());
    for (const char* threads : {"2", "8"}) {
        for (int32_t alone : {0, 1, 3, N}) {
            int32_t all = 0;  // steps run again with the tiny arena
            bool some = false;
            for (int64_t arena : {int64_t(64), int64_t(8192), int64_t(24576), int64_t(49152), int64_t(0)}) {
                SCOPED_TRACE(std::string(threads) + " threads, " + std::to_string(alone) + " alone, arena " +
                             std::to_string(arena));
                setParallelWorkThreshold(0);
                setLevelsAlone(alone);
                setArenaBytes(arena);
                ChainArgs a(4, withTiles());
                callAt(a, threads);
                resetParallelWorkThreshold();
                setLevelsAlone(-1);
                setArenaBytes(0);
                EXPECT_EQ(a.outputs(), want);
                const int32_t again = levelsRunAgain();
                if (arena == 64) all = again;
                if (arena == 0) {
                    EXPECT_EQ(again, 0);
                }
                some = some || (again > 0 && again < all);
                EXPECT_EQ(ownhost::liveBlockCount(), 0u);
            }
            EXPECT_GE(all, N);
            EXPECT_TRUE(some) << threads << " threads, " << alone << " alone: no arena made only some steps run again";
        }
    }
}

TEST(ScoreLevelsAdapter, TilesWhoseFirstPartStopsFinishAgain) {
    // The first parts stop in the job (the tiles' scratch would fit every
    // other step): no second part of their level may run on the floors
    // before they are measured again.
    ChainArgs first(4, withTiles());
    callAt(first, "1");
    const auto want = first.outputs();
    for (const char* threads : {"1", "2", "8"}) {
        for (int32_t alone : {0, 3}) {
            SCOPED_TRACE(std::string(threads) + " threads, " + std::to_string(alone) + " alone");
            setLevelsAlone(alone);
            setSharedMeasuresFail(true);
            ChainArgs a(4, withTiles());
            callAt(a, threads);
            setLevelsAlone(-1);
            setSharedMeasuresFail(false);
            EXPECT_EQ(a.outputs(), want);
            const int32_t sharedTiles = alone == 0 ? 3 : 2;  // the third largest level is a tile
            EXPECT_EQ(levelsRunAgain(), 2 * sharedTiles);   // their first and second parts
            EXPECT_EQ(ownhost::liveBlockCount(), 0u);
        }
    }
}

TEST(ScoreLevelsAdapter, MemoryKeptBetweenCallsIsNeverReadStale) {
    // The buffers and arenas a call leaves for the next one hold its maps;
    // filled between calls with NaNs, huge values or zeros they must not
    // change a bit. A small call after a large one reuses the large blocks;
    // with no memory to keep, every block comes from the host.
    ChainArgs first(4, withTiles());
    callAt(first, "1");
    const auto want = first.outputs();
    std::vector<Level> small = {pyramid()[4], pyramid()[6]};
    ChainArgs smallFirst(4, small);
    callAt(smallFirst, "1");
    const auto wantSmall = smallFirst.outputs();
    for (const char* threads : {"1", "8"}) {
        for (unsigned char stale : {0xFF, 0x7F, 0x00}) {
            SCOPED_TRACE(std::string(threads) + " threads, stale bytes " + std::to_string(stale));
            ChainArgs a(4, withTiles());
            fillKeptScratch(stale);
            callAt(a, threads);
            EXPECT_EQ(a.outputs(), want);
            EXPECT_GT(keptScratchHeld(), 0u);
            const size_t held = keptScratchHeld();
            ChainArgs b(4, small);
            fillKeptScratch(stale);
            callAt(b, threads);
            EXPECT_EQ(b.outputs(), wantSmall);
            EXPECT_EQ(keptScratchHeld(), held);
            EXPECT_EQ(ownhost::liveBlockCount(), 0u);
        }
    }
    // Clearing the plug-in stops its threads and gives the kept memory back.
    ASSERT_GT(keptScratchHeld(), 0u);
    ownhost::clearMex();
    EXPECT_EQ(keptScratchHeld(), 0u);
    setKeptScratchLimit(0);
    ChainArgs hosted(4, withTiles());
    callAt(hosted, "2");
    setKeptScratchLimit(kKeptScratchBytes);
    EXPECT_EQ(hosted.outputs(), want);
    EXPECT_EQ(keptScratchHeld(), 0u);
    EXPECT_EQ(ownhost::liveBlockCount(), 0u);
}

TEST(ScoreLevelsAdapter, KeptMemoryStillAsksTheHost) {
    // A level whose buffers pass the host's budget raises its out-of-memory
    // error even when the memory kept from a call before could hold them.
    const std::vector<Level> large = {{200, 160, 3, 190, 2, 150, 0, 0, 0.2, 0.45}};
    ChainArgs first(4, large);
    callAt(first, "1");
    ASSERT_GT(keptScratchHeld(), size_t(1) << 20);
    ChainArgs again(4, large);
    ownhost::setAllocationBudget(size_t(1) << 20);
    setenv("KERNELS_THREADS", "1", 1);
    expectMexError(0, again.args, "ownhost:outOfMemory");
    unsetenv("KERNELS_THREADS");
    ownhost::setAllocationBudget(SIZE_MAX);
    EXPECT_EQ(ownhost::liveBlockCount(), 0u);
    releaseKeptScratch();
}

TEST(TileFloors, LargestLocalMeanByColumnsKeepsEveryBit) {
    // Against the position-by-position sums: sizes around the window's
    // reach, one map and many, signed zeros, NaN windows, all NaN, huge
    // values, and sums over the maps that cancel (another order of the maps
    // gives another sum).
    struct Case {
        int32_t m, n, O, halfWindow, margin;
        const char* values;
    };
    const Case cases[] = {{9, 7, 4, 2, 1, "mixed"},  {5, 5, 4, 2, 0, "mixed"},     {4, 9, 4, 2, 0, "mixed"},
                          {33, 21, 16, 3, 2, "mixed"}, {17, 30, 1, 1, 0, "mixed"}, {12, 11, 0, 1, 1, "mixed"},
                          {10, 12, 3, 1, 1, "zeros"},  {14, 9, 5, 2, 1, "nan"},    {8, 8, 2, 1, 0, "all nan"},
                          {25, 19, 7, 2, 1, "huge"},   {11, 13, 6, 1, 1, "cancel"}, {9, 9, 3, 1, 0, "-0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + " x " + std::to_string(c.n) + ", " + std::to_string(c.O) + " maps, " +
                     c.values);
        const std::string kind = c.values;
        std::vector<std::vector<float>> maps(static_cast<size_t>(c.O), std::vector<float>(size_t(c.m) * c.n));
        std::vector<const float*> pointers;
        for (int32_t o = 0; o < c.O; ++o) {
            for (int32_t k = 0; k < c.m * c.n; ++k) {
                float v = static_cast<float>(std::sin(0.37 * k + 1.3 * o) * (1 + (k * 7 + o) % 11));
                if (kind == "zeros") v = (k + o) % 2 ? 0.0f : -0.0f;
                if (kind == "nan" && k % 13 == 5 && o == 1) v = std::numeric_limits<float>::quiet_NaN();
                if (kind == "all nan") v = std::numeric_limits<float>::quiet_NaN();
                if (kind == "huge") v = (k + o) % 3 ? 3e37f * static_cast<float>((k % 5) - 2) : 1e-30f * k;
                if (kind == "cancel") v = o % 3 == 2 ? 1.0f + 0.25f * (k % 4) : (o % 3 == 0 ? 1e20f : -1e20f);
                if (kind == "-0") v = -0.0f;
                maps[size_t(o)][size_t(k)] = v;
            }
            pointers.push_back(maps[size_t(o)].data());
        }
        const double want = largestLocalMean(pointers.data(), c.m, c.n, c.O, c.halfWindow, c.margin);
        const double got = largestLocalMeanByColumns(pointers.data(), c.m, c.n, c.O, c.halfWindow, c.margin);
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << want << " against " << got;
        }
    }
}

TEST(ScoreLevelsAdapter, NoLevelsWriteNothing) {
    ChainArgs a(2, {});
    ownhost::callMex(0, a.args);
    for (const auto& written : a.outputs()) EXPECT_TRUE(written.empty());
}

// The bad calls particular to score_levels; the generic ones come from its
// table (tests/cpp/table_bad_calls.cpp). Arguments by number: 25 paddedRows,
// 28 keptRows, 30 keptColumns, 31 widenRows, 33 floorFractions, 35
// searchFractions, 37 templateScores, 40 floorTops, 41 largestMeans, 42
// usedFractions.
TEST(ScoreLevelsAdapter, BadCallsRaiseBeforeWriting) {
    const std::vector<BadCall<ChainArgs>> cases = {
        {"a level all border", [](ChainArgs& a) { a.args[24] = a.ws.doubles({4, 28 + 4}); },
         "score_levels:outOfRange", "argument 25 (paddedRows)"},
        {"kept rows past the level", [](ChainArgs& a) { a.args[27] = a.ws.doubles({9, 25}); },
         "score_levels:outOfRange", "argument 28 (keptRows)"},
        {"kept columns past the level", [](ChainArgs& a) { a.args[29] = a.ws.doubles({9, 26}); },
         "score_levels:outOfRange", "argument 30 (keptColumns)"},
        {"a NaN floor", [](ChainArgs& a) { a.args[32] = a.ws.doubles({0.2, std::nan("")}); },
         "score_levels:outOfRange", "argument 33 (floorFractions)"},
        {"a search region past the maps", [](ChainArgs& a) { a.args[34] = a.ws.doubles({0.3, 0.5}); },
         "score_levels:outOfRange", "argument 35 (searchFractions)"},
        {"an infinite search fraction", [](ChainArgs& a) { a.args[34] = a.ws.doubles({0.3, HUGE_VAL}); },
         "score_levels:outOfRange", "argument 35 (searchFractions)"},
        {"a negative floor group", [](ChainArgs& a) { a.args[33] = a.ws.doubles({0, -1}); },
         "score_levels:outOfRange", "argument 34 (floorGroups)"},
        {"an infinite top", [](ChainArgs& a) { a.args[39] = a.ws.doubles({std::nan(""), HUGE_VAL}); },
         "score_levels:outOfRange", "argument 40 (floorTops)"},
        {"the fractions written over the means", [](ChainArgs& a) { a.args[41] = a.largestMeans; },
         "score_levels:sharedData", "shares its data"},
        {"a score map too small",
         [](ChainArgs& a) { a.ws.setCell(a.scoreCells, 3, a.ws.numeric(mxSINGLE_CLASS, 10, 1)); },
         "score_levels:tooSmall", "argument 37 (templateScores)"},
        {"a score map of doubles",
         [](ChainArgs& a) { a.ws.setCell(a.scoreCells, 0, a.ws.numeric(mxDOUBLE_CLASS, 100, 1)); },
         "score_levels:wrongClass", "argument 37 (templateScores)"},
        {"two levels' spread in one array", [](ChainArgs& a) { a.ws.setCell(a.spreadCells, 1, a.spreads[0]); },
         "score_levels:sharedData", "shares its data"},
        {"a correlation written over a padded level",
         [](ChainArgs& a) { a.ws.setCell(a.correlationCells, 0, a.padded[1]); }, "score_levels:sharedData",
         "shares its data"},
        {"a spread map that is the example", [](ChainArgs& a) { a.args[22] = a.spreads[0]; },
         "score_levels:sharedData", "shares its data"},
    };
    expectBadCalls(cases, [] {
        return ChainArgs(2, {{12, 11, 3, 8, 2, 8, 0, 0, 0.2, 0.3}, {10, 9, 3, 6, 2, 6, 1, 0, 0.1, 0.3}});
    });
}

}  // namespace
