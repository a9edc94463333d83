// largest_local_means through its real mexFunction in the own host: every
// image's value against its filter energies measured one image at a time,
// and near the largest window mean summed directly; the same bits at
// several thread counts, with the job split to the smallest chunks and with
// arenas too small (the images then run again on the calling thread); and
// the bad calls particular to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/worker_pool.h"
#include "detect/largest_local_means.h"
#include "detect/tile_floors.h"
#include "filter/oriented_energy.h"
#include "host/own/own_host.h"
#include "tests/cpp/expect_mex_error.h"

namespace {

using ownhost::dataOf;
using ownhost::Workspace;

// One image's size inside its border, and whether one of its pixels is NaN.
struct Image {
    int m, n;
    bool withNaN = false;
};

// A bank of O = 4 orientations, H = halfWidth, 2 scales; windows of half
// width 2 and a margin of 1.
struct MeansArgs {
    Workspace ws;
    int O = 4, H, ns = 2, margin = 1, halfWindow = 2;
    std::vector<Image> images;
    std::vector<double> kr, ki;
    std::vector<mxArray*> padded;
    mxArray *paddedCells, *largest;
    std::vector<const mxArray*> args;

    MeansArgs(int halfWidth, std::vector<Image> list) : H(halfWidth), images(std::move(list)) {
        const int taps = (2 * H + 1) * (2 * H + 1) * O * ns;
        for (int k = 0; k < taps; ++k) {
            kr.push_back(std::sin(0.3 * k + 0.1) / (1 + k % 5));
            ki.push_back(std::cos(0.7 * k) / (2 + k % 3));
        }
        const size_t N = images.size();
        paddedCells = ws.cell(N, 1);
        std::vector<double> rows, cols;
        for (size_t i = 0; i < N; ++i) {
            const Image& v = images[i];
            const int r = v.m + 2 * H, c = v.n + 2 * H;
            mxArray* p = ws.numeric(mxDOUBLE_CLASS, static_cast<size_t>(r), static_cast<size_t>(c));
            for (int k = 0; k < r * c; ++k) {
                // Brighter towards one corner, so that the largest window is
                // not at the image's border.
                dataOf<double>(p)[k] = std::sin(0.37 * k + i) * (1.0 + (k % r) * (k / r) / (2.0 * r * c)) + 0.01 * (k % 7);
            }
            if (v.withNaN) dataOf<double>(p)[(H + v.m / 2) + r * (H + v.n / 2)] = std::nan("");
            padded.push_back(p);
            ws.setCell(paddedCells, i, p);
            rows.push_back(r);
            cols.push_back(c);
        }
        largest = ws.numeric(mxDOUBLE_CLASS, N + 1, 1);
        for (size_t i = 0; i <= N; ++i) dataOf<double>(largest)[i] = -5.0;
        args = {ws.scalar(O),         ws.scalar(H),          ws.scalar(ns),         ws.doubles(kr),
                ws.doubles(ki),       ws.scalar(margin),     ws.scalar(halfWindow), ws.scalar(static_cast<double>(N)),
                ws.doubles(rows),     ws.doubles(cols),      paddedCells,           largest};
    }

    std::vector<double> values() const {
        return std::vector<double>(dataOf<double>(largest), dataOf<double>(largest) + images.size() + 1);
    }

    // Image i's energies, filtered on their own.
    std::vector<std::vector<float>> energies(size_t i) const {
        const Image& v = images[i];
        std::vector<std::vector<float>> R(O, std::vector<float>(static_cast<size_t>(v.m) * v.n));
        std::vector<float*> r(O);
        for (int o = 0; o < O; ++o) r[o] = R[o].data();
        const OrientedEnergyCall e = {v.m, v.n, H, O, ns, dataOf<double>(padded[i]), v.m + 2 * H, kr.data(), ki.data(),
                                      r.data()};
        EXPECT_TRUE(orientedEnergy(e));
        return R;
    }

    // Every image measured alone, and the value past them left as it was.
    std::vector<double> reference() const {
        std::vector<double> want;
        for (size_t i = 0; i < images.size(); ++i) {
            const auto R = energies(i);
            std::vector<const float*> r(O);
            for (int o = 0; o < O; ++o) r[o] = R[o].data();
            want.push_back(largestLocalMean(r.data(), images[i].m, images[i].n, O, halfWindow, margin));
        }
        want.push_back(-5.0);
        return want;
    }

    // The largest window mean of image i summed window by window.
    double directLargest(size_t i) const {
        const auto R = energies(i);
        const int m = images[i].m, n = images[i].n, w = halfWindow, edge = halfWindow + margin;
        double top = -std::numeric_limits<double>::infinity();
        for (int y = edge; y < n - edge; ++y) {
            for (int x = edge; x < m - edge; ++x) {
                double sum = 0;
                for (int o = 0; o < O; ++o) {
                    for (int b = y - w; b <= y + w; ++b) {
                        for (int a = x - w; a <= x + w; ++a) sum += R[o][a + static_cast<int64_t>(m) * b];
                    }
                }
                const double mean = sum / ((2 * w + 1) * (2 * w + 1) * O);
                if (mean > top) top = mean;
            }
        }
        return top;
    }
};

// Images of several sizes: two alike, one with a NaN pixel, one too small
// for any window (-Inf), one of a single pixel.
std::vector<Image> someImages() {
    return {{40, 36}, {29, 31}, {29, 31}, {24, 20, true}, {12, 30}, {6, 9}, {1, 1}};
}

void callAt(MeansArgs& a, const char* threads) {
    setenv("KERNELS_THREADS", threads, 1);
    ownhost::callMex(0, a.args);
    unsetenv("KERNELS_THREADS");
}

TEST(LargestLocalMeansAdapter, EachImageAsItsEnergiesMeasuredAlone) {
    for (int h : {1, 4}) {  // the direct sums and the Fourier tiles
        SCOPED_TRACE("halfWidth " + std::to_string(h));
        MeansArgs a(h, someImages());
        callAt(a, "1");
        const std::vector<double> got = a.values(), want = a.reference();
        EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(double)), 0);
        // A NaN reaches every running sum past it, so the image holding one
        // is left to the bitwise check above.
        for (size_t i = 0; i < a.images.size(); ++i) {
            if (a.images[i].withNaN) continue;
            SCOPED_TRACE("image " + std::to_string(i + 1));
            const double direct = a.directLargest(i);
            if (std::isinf(direct)) {
                EXPECT_EQ(got[i], direct);
            } else {
                EXPECT_NEAR(got[i], direct, 1e-12 * std::fabs(direct));
            }
        }
        EXPECT_EQ(got[5], -std::numeric_limits<double>::infinity());
        EXPECT_EQ(ownhost::liveBlockCount(), 0u);
    }
}

TEST(LargestLocalMeansAdapter, AllNaNWindowsGiveNaN) {
    MeansArgs a(2, {{9, 9, true}, {20, 18}});
    callAt(a, "2");
    EXPECT_TRUE(std::isnan(a.values()[0]));  // every window reads the NaN's spread
    EXPECT_TRUE(std::isfinite(a.values()[1]));
}

TEST(LargestLocalMeansAdapter, SameBitsAtEveryThreadCountAndArena) {
    MeansArgs first(4, someImages());
    callAt(first, "1");
    const auto want = first.values();
    const int32_t N = static_cast<int32_t>(someImages().size());
    for (const char* threads : {"2", "3", "8"}) {
        for (int split : {0, 1}) {
            for (int64_t arena : {int64_t(0), int64_t(64), int64_t(8192)}) {
                SCOPED_TRACE(std::string(threads) + " threads, split " + std::to_string(split) + ", arena " +
                             std::to_string(arena));
                if (split) setParallelWorkThreshold(0);
                setMeansArenaBytes(arena);  // 64: far too small, every image runs again
                MeansArgs a(4, someImages());
                callAt(a, threads);
                resetParallelWorkThreshold();
                setMeansArenaBytes(0);
                const auto got = a.values();
                EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(double)), 0);
                if (arena == 0) {
                    EXPECT_EQ(imagesMeasuredAgain(), 0);
                } else if (arena == 64) {
                    EXPECT_EQ(imagesMeasuredAgain(), N);
                } else {
                    EXPECT_GT(imagesMeasuredAgain(), 0);  // the largest images, not the single pixel
                    EXPECT_LT(imagesMeasuredAgain(), N);
                }
                EXPECT_EQ(ownhost::liveBlockCount(), 0u);
            }
        }
    }
}

TEST(LargestLocalMeansAdapter, NoImagesWriteNothing) {
    MeansArgs a(2, {});
    ownhost::callMex(0, a.args);
    EXPECT_EQ(a.values(), std::vector<double>{-5.0});
}

// The bad calls particular to largest_local_means; the generic ones come
// from its table (tests/cpp/table_bad_calls.cpp). Arguments by number: 9
// paddedRows, 10 paddedColumns, 11 paddedImages, 12 largestMeans.
TEST(LargestLocalMeansAdapter, BadCallsRaiseBeforeWriting) {
    const std::vector<BadCall<MeansArgs>> cases = {
        {"an image all border", [](MeansArgs& a) { a.args[8] = a.ws.doubles({4, 12 + 4}); },
         "largest_local_means:outOfRange", "argument 9 (paddedRows)"},
        {"columns all border", [](MeansArgs& a) { a.args[9] = a.ws.doubles({11 + 4, 4}); },
         "largest_local_means:outOfRange", "argument 9 (paddedRows)"},
        {"an image smaller than its extents",
         [](MeansArgs& a) { a.ws.setCell(a.paddedCells, 1, a.ws.numeric(mxDOUBLE_CLASS, 10, 1)); },
         "largest_local_means:tooSmall", "argument 11 (paddedImages)"},
        {"too few outputs", [](MeansArgs& a) { a.args[11] = a.ws.numeric(mxDOUBLE_CLASS, 1, 1); },
         "largest_local_means:tooSmall", "argument 12 (largestMeans)"},
        {"single outputs", [](MeansArgs& a) { a.args[11] = a.ws.numeric(mxSINGLE_CLASS, 2, 1); },
         "largest_local_means:wrongClass", "argument 12 (largestMeans)"},
        {"the output written over an image", [](MeansArgs& a) { a.args[11] = a.padded[0]; },
         "largest_local_means:sharedData", "shares its data"},
    };
    expectBadCalls(cases, [] { return MeansArgs(2, {{12, 11}, {10, 9}}); });
}

}  // namespace
