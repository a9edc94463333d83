// bin_tally through its real mexFunction in the own host: the grid and bins
// it gathers, regions with nothing to tally, memory left to the host, and
// the bad calls particular to it (tests/cpp/table_bad_calls.cpp makes the
// ones its table implies).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/own/own_host.h"
#include "tests/cpp/expect_mex_error.h"
#include "maputil/bin_tally.h"

namespace {

using ownhost::dataOf;
using ownhost::Workspace;

// N x O maps of X x Y (plus one spare value), B bins (plus one spare).
struct TallyArgs {
    Workspace ws;
    int N, O, X, Y, B;
    mxArray* maps;
    mxArray* bins;
    std::vector<const mxArray*> args;

    TallyArgs(int n, int o, int x, int y, double m, double w, int b, double s, unsigned seed = 1)
        : N(n), O(o), X(x), Y(y), B(b) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> value(0.0, 4.0);
        maps = ws.cell(static_cast<size_t>(n), static_cast<size_t>(o));
        const size_t count = (x > 0 && y > 0 ? static_cast<size_t>(x) * y : 0) + 1;
        for (int k = 0; k < n * o; ++k) {
            mxArray* map = ws.numeric(mxDOUBLE_CLASS, count, 1);
            for (size_t e = 0; e < count; ++e) dataOf<double>(map)[e] = value(rng);
            ws.setCell(maps, k, map);
        }
        bins = ws.numeric(mxDOUBLE_CLASS, static_cast<size_t>(b) + 1, 1);
        dataOf<double>(bins)[1] = 2.0;
        dataOf<double>(bins)[b] = 55.0;
        args = {ws.scalar(n), ws.scalar(o),    maps, ws.scalar(m), ws.scalar(x),
                ws.scalar(y), ws.scalar(w), ws.scalar(b), bins, ws.scalar(s)};
    }
    std::vector<std::vector<double>> values() const {
        std::vector<std::vector<double>> out;
        for (int k = 0; k < N * O; ++k) {
            const mxArray* map = mxGetCell(maps, k);
            if (map == nullptr || mxGetClassID(map) != mxDOUBLE_CLASS) {
                out.emplace_back();
                continue;
            }
            out.emplace_back(dataOf<double>(map), dataOf<double>(map) + mxGetNumberOfElements(map));
        }
        const mxArray* b = args[8];
        if (mxGetClassID(b) == mxDOUBLE_CLASS) out.emplace_back(dataOf<double>(b), dataOf<double>(b) + mxGetNumberOfElements(b));
        return out;
    }
    // The kernel run directly on copies: the maps, then the bins.
    std::vector<std::vector<double>> kernelResult(int margin, double w, double s) const {
        std::vector<std::vector<double>> copies = values();
        std::vector<double*> pointers;
        for (int k = 0; k < N * O; ++k) pointers.push_back(copies[k].data());
        BinTallyCall call;
        call.imageCount = N;
        call.orientationCount = O;
        call.margin = margin;
        call.extentX = X;
        call.extentY = Y;
        call.binCount = B;
        call.binWidth = w;
        call.saturationLevel = s;
        call.responseMaps = {pointers.data(), N};
        call.bins = copies.back().data();
        call.count = 0;
        binTally(call);
        return copies;
    }
};

TEST(BinTallyAdapter, TalliesTheGridItGathers) {
    // margin 1.5 rounds to 2, B 6.5 to 7; an extra trailing argument is ignored.
    TallyArgs a(3, 4, 12, 10, 1.5, 0.4, 7, 3.0);
    a.args[7] = a.ws.scalar(6.5);
    a.args.push_back(a.ws.scalar(0));
    const auto want = a.kernelResult(2, 0.4, 3.0);
    const ownhost::CallReport report = ownhost::callMex(0, a.args);
    EXPECT_EQ(a.values(), want);
    EXPECT_EQ(a.values().back()[7], 55.0);  // beyond B
    EXPECT_EQ(report.leftoverBytes, (std::vector<size_t>{12 * sizeof(void*)}));
    EXPECT_EQ(report.blocksAllocated, 3u);  // the grid table, the sharing registry and the counts
}

TEST(BinTallyAdapter, NothingToTallyIsValid) {
    struct Case {
        const char* what;
        int N, O, X, Y, m;
    };
    const std::vector<Case> cases = {
        {"X = 2m + 1", 2, 2, 5, 8, 2}, {"negative X", 2, 2, -4, 8, 0}, {"Y of 0", 2, 2, 5, 0, 0},
        {"no images", 0, 3, 5, 5, 0},  {"no orientations", 2, 0, 5, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TallyArgs a(c.N, c.O, c.X, c.Y, c.m, 0.5, 3, 1.0);
        if (c.X < 1 || c.Y < 1) {
            // Maps of no positions are not read: cells may hold anything.
            for (int k = 0; k < c.N * c.O; ++k) a.ws.setCell(a.maps, k, k % 2 ? nullptr : a.ws.scalar(1, mxCHAR_CLASS));
        }
        ownhost::callMex(0, a.args);
        const std::vector<double> bins = a.values().back();
        EXPECT_TRUE(std::isnan(bins[0]));
        EXPECT_EQ(bins[1], INFINITY);
        EXPECT_TRUE(std::isnan(bins[2]));
        EXPECT_EQ(bins[3], 55.0);
    }
}

TEST(BinTallyAdapter, BadCallsRaiseBeforeWriting) {
    const std::vector<BadCall<TallyArgs>> cases = {
        {"negative orientation count", [](TallyArgs& a) { a.args[1] = a.ws.scalar(-0.6); }, "bin_tally:outOfRange",
         "argument 2 (orientationCount)"},
        {"too few cells", [](TallyArgs& a) { a.args[0] = a.ws.scalar(3); }, "bin_tally:tooSmall", "argument 3"},
        {"more bins than entries", [](TallyArgs& a) { a.args[7] = a.ws.scalar(6); }, "bin_tally:tooSmall",
         "argument 9 (bins)"},
        {"map too small", [](TallyArgs& a) { a.ws.setCell(a.maps, 3, a.ws.numeric(mxDOUBLE_CLASS, 39, 1)); },
         "bin_tally:tooSmall", "cell 4"},
        {"bins share a map", [](TallyArgs& a) { a.args[8] = a.ws.sharedCopy(mxGetCell(a.maps, 1)); },
         "bin_tally:sharedData", "argument 9 (bins)"},
    };
    expectBadCalls(cases, [] { return TallyArgs(2, 2, 8, 5, 1, 0.5, 4, 1.0); });
}

}  // namespace
