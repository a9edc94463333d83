// window_statistics through its real mexFunction in the own host: the maps
// it writes, the maps it leaves alone, and the bad calls particular to it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "filter/window_statistics.h"
#include "host/own/own_host.h"
#include "tests/cpp/expect_mex_error.h"

namespace {

using ownhost::dataOf;
using ownhost::Workspace;

// An m x n image, an X x Y example and two maps of m * n + 2 values.
struct WindowArgs {
    Workspace ws;
    int m, n, X, Y, refX, refY;
    mxArray *image, *example, *correlation, *spread;
    std::vector<const mxArray*> args;

    WindowArgs(int rows, int columns, int x, int y, int rx, int ry, int withCorrelation = 1, int withSpread = 1)
        : m(rows), n(columns), X(x), Y(y), refX(rx), refY(ry) {
        image = ws.numeric(mxDOUBLE_CLASS, static_cast<size_t>(m), static_cast<size_t>(n));
        for (int k = 0; k < m * n; ++k) dataOf<double>(image)[k] = std::sin(0.37 * k) + 0.01 * (k % 7);
        example = ws.numeric(mxDOUBLE_CLASS, static_cast<size_t>(X), static_cast<size_t>(Y));
        for (int k = 0; k < X * Y; ++k) dataOf<double>(example)[k] = std::cos(0.91 * k);
        correlation = ws.numeric(mxDOUBLE_CLASS, static_cast<size_t>(m * n + 2), 1);
        spread = ws.numeric(mxDOUBLE_CLASS, static_cast<size_t>(m * n + 2), 1);
        for (int k = 0; k < m * n + 2; ++k) {
            dataOf<double>(correlation)[k] = -1.5;
            dataOf<double>(spread)[k] = -2.5;
        }
        args = {ws.scalar(m), ws.scalar(n), ws.scalar(X), ws.scalar(Y), ws.scalar(refX), ws.scalar(refY),
                ws.scalar(withCorrelation), ws.scalar(withSpread), image, example, correlation, spread};
    }
    std::vector<double> values(const mxArray* map) const {
        return std::vector<double>(dataOf<double>(map), dataOf<double>(map) + m * n + 2);
    }
    // The core run directly on copies of the maps.
    std::vector<std::vector<double>> coreResult(int withCorrelation, int withSpread) const {
        std::vector<double> c = values(correlation), d = values(spread);
        const WindowStatisticsCall call = {m, n, X, Y, refX, refY, withCorrelation, withSpread,
                                           dataOf<double>(image), dataOf<double>(example), c.data(), d.data()};
        EXPECT_TRUE(windowStatistics(call));
        return {c, d};
    }
};

TEST(WindowStatisticsAdapter, WritesTheCoresMaps) {
    // m, n, X, Y, refX, refY, withCorrelation, withSpread
    for (const auto& c : std::vector<std::vector<int>>{{30, 20, 5, 4, 3, 2, 1, 1},
                                                        {12, 17, 3, 3, 3, 1, 1, 0},
                                                        {12, 17, 3, 3, 1, 3, 0, 1},
                                                        {4, 4, 5, 1, 5, 1, 1, 1}}) {
        WindowArgs a(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        a.args.push_back(a.ws.scalar(1));  // an extra trailing argument is ignored
        const auto want = a.coreResult(c[6], c[7]);
        const auto beforeC = a.values(a.correlation), beforeD = a.values(a.spread);
        ownhost::callMex(0, a.args);
        EXPECT_EQ(a.values(a.correlation), want[0]);
        EXPECT_EQ(a.values(a.spread), want[1]);
        EXPECT_EQ(a.values(a.correlation) != beforeC, c[6] == 1);
        EXPECT_EQ(a.values(a.spread) != beforeD, c[7] == 1);
        EXPECT_EQ(a.values(a.correlation)[a.m * a.n], -1.5);  // beyond m * n: left alone
        EXPECT_EQ(a.values(a.spread)[a.m * a.n], -2.5);
    }
}

TEST(WindowStatisticsAdapter, MapsNotAskedForAreNotRead) {
    // Without the correlation, the example and its map may be anything;
    // without the spread, its map; with neither, only the image is judged.
    WindowArgs a(6, 5, 2, 2, 1, 1, 0, 0);
    a.args[9] = a.ws.numeric(mxSINGLE_CLASS, 1, 1);
    a.args[10] = a.ws.numeric(mxDOUBLE_CLASS, 0, 0);
    a.args[11] = a.ws.cell(1, 1);
    const auto before = argumentBytes(a.args);
    ownhost::callMex(0, a.args);
    EXPECT_EQ(argumentBytes(a.args), before);
}

// The bad calls particular to window_statistics; the generic ones come from
// its table (tests/cpp/table_bad_calls.cpp).
TEST(WindowStatisticsAdapter, BadCallsRaiseBeforeWriting) {
    const std::vector<BadCall<WindowArgs>> cases = {
        {"reference row past the window", [](WindowArgs& a) { a.args[4] = a.ws.scalar(4); },
         "window_statistics:outOfRange", "argument 5 (referenceRow)"},
        {"reference column 0", [](WindowArgs& a) { a.args[5] = a.ws.scalar(0); }, "window_statistics:outOfRange",
         "argument 6 (referenceColumn)"},
        {"correlation flag 2", [](WindowArgs& a) { a.args[6] = a.ws.scalar(2); }, "window_statistics:outOfRange",
         "argument 7 (withCorrelation)"},
        {"image of fewer pixels", [](WindowArgs& a) { a.args[8] = a.ws.numeric(mxDOUBLE_CLASS, 6, 4); },
         "window_statistics:tooSmall", "argument 9 (image)"},
        {"example smaller than the window", [](WindowArgs& a) { a.args[9] = a.ws.numeric(mxDOUBLE_CLASS, 3, 1); },
         "window_statistics:tooSmall", "argument 10 (example)"},
        {"single correlation map",
         [](WindowArgs& a) { a.args[10] = a.ws.numeric(mxSINGLE_CLASS, 30, 1); },
         "window_statistics:wrongClass", "argument 11 (correlationMap)"},
        {"spread map too small", [](WindowArgs& a) { a.args[11] = a.ws.numeric(mxDOUBLE_CLASS, 29, 1); },
         "window_statistics:tooSmall", "argument 12 (spreadMap)"},
        {"one array for both maps", [](WindowArgs& a) { a.args[11] = a.correlation; },
         "window_statistics:sharedData", "shares its data"},
        {"the spread written over the image", [](WindowArgs& a) { a.args[11] = a.image; },
         "window_statistics:sharedData", "shares its data"},
    };
    // A 6 x 5 image with 3 x 2 windows read at (2, 1).
    expectBadCalls(cases, [] { return WindowArgs(6, 5, 3, 2, 2, 1); });
}

}  // namespace
