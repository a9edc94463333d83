// saturate through its real mexFunction in the own host: the grid it
// gathers, skipped images, memory left to the host, and the bad calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/own/own_host.h"
#include "tests/cpp/expect_mex_error.h"
#include "maputil/saturate.h"

namespace {

using ownhost::dataOf;
using ownhost::Workspace;

// N images x O orientations; map (i, o) holds X_i * Y_i + 2 values.
struct SaturateArgs {
    Workspace ws;
    std::vector<double> X, Y;
    int N, O;
    mxArray* maps;
    std::vector<const mxArray*> args;

    SaturateArgs(std::vector<double> xs, std::vector<double> ys, int o, double s)
        : X(xs), Y(ys), N(static_cast<int>(xs.size())), O(o) {
        maps = ws.cell(static_cast<size_t>(N), static_cast<size_t>(O));
        for (int i = 0; i < N; ++i) {
            const long x = std::lround(std::floor(X[i] + 0.5)), y = std::lround(std::floor(Y[i] + 0.5));
            const size_t count = (x > 0 && y > 0 ? static_cast<size_t>(x * y) : 0) + 2;
            for (int j = 0; j < O; ++j) {
                mxArray* map = ws.numeric(mxSINGLE_CLASS, count, 1);
                for (size_t k = 0; k < count; ++k) dataOf<float>(map)[k] = 0.75f * k - 2.0f * j + i;
                ws.setCell(maps, i + N * j, map);
            }
        }
        args = {ws.scalar(N), ws.doubles(X), ws.doubles(Y), ws.scalar(O), ws.scalar(s), maps};
    }
    std::vector<std::vector<float>> values() const {
        std::vector<std::vector<float>> out;
        for (int k = 0; k < N * O; ++k) {
            const mxArray* map = mxGetCell(maps, k);
            if (map == nullptr) {
                out.emplace_back();
                continue;
            }
            out.emplace_back(dataOf<float>(map), dataOf<float>(map) + mxGetNumberOfElements(map));
        }
        return out;
    }
    // The kernel run directly on copies of the maps.
    std::vector<std::vector<float>> kernelResult(double s) const {
        std::vector<std::vector<float>> copies = values();
        std::vector<float*> pointers;
        for (auto& map : copies) pointers.push_back(map.data());
        SaturateCall call;
        call.imageCount = N;
        call.extentsX = X.data();
        call.extentsY = Y.data();
        call.orientationCount = O;
        call.saturationLevel = s;
        call.responseMaps = {pointers.data(), N};
        saturate(call);
        return copies;
    }
};

TEST(SaturateAdapter, SaturatesTheGridItGathers) {
    // Extents rounded half up: 2.5 -> 3; image 1 (X = 0) and image 2 (Y -0.6 -> -1) are skipped.
    SaturateArgs a({4, 0, 3, 2.5}, {5, 3, -0.6, 2}, 3, 2.0);
    a.args.push_back(a.ws.scalar(1));  // an extra trailing argument is ignored
    const auto want = a.kernelResult(2.0);
    const auto before = a.values();
    const ownhost::CallReport report = ownhost::callMex(0, a.args);
    EXPECT_EQ(a.values(), want);
    EXPECT_NE(a.values(), before);
    EXPECT_EQ(a.values()[1], before[1]);  // skipped image
    EXPECT_EQ(report.leftoverBytes, (std::vector<size_t>{12 * sizeof(void*)}));
    EXPECT_EQ(report.blocksAllocated, 2u);  // the grid table and the sharing registry
}

TEST(SaturateAdapter, ValidEdgeCalls) {
    // The cells of skipped images are not read: they may be missing or of any class.
    SaturateArgs a({3, 0, -2}, {3, 4, 5}, 2, 1.0);
    a.ws.setCell(a.maps, 1, nullptr);
    a.ws.setCell(a.maps, 2 + 3 * 1, a.ws.numeric(mxDOUBLE_CLASS, 1, 1));
    const auto before = a.values();
    ownhost::callMex(0, a.args);
    EXPECT_NE(a.values()[0], before[0]);
    // No images or no orientations: nothing to read, nothing written.
    SaturateArgs none({}, {}, 3, 1.0);
    none.args[5] = none.ws.cell(0, 0);
    ownhost::callMex(0, none.args);
    SaturateArgs flat({2}, {2}, 0, 1.0);
    ownhost::callMex(0, flat.args);
    // An infinite level is above 0: every value becomes NaN.
    SaturateArgs wide({2}, {1}, 1, INFINITY);
    ownhost::callMex(0, wide.args);
    EXPECT_TRUE(std::isnan(wide.values()[0][0]) && std::isnan(wide.values()[0][1]));
    EXPECT_EQ(wide.values()[0][2], 1.5f);  // beyond X * Y
}

TEST(SaturateAdapter, BadCallsRaiseBeforeWriting) {
    const std::vector<BadCall<SaturateArgs>> cases = {
        {"more images than extents", [](SaturateArgs& a) { a.args[0] = a.ws.scalar(3); }, "saturate:tooSmall",
         "argument 2 (extentsX)"},
        {"too few cells", [](SaturateArgs& a) { a.args[3] = a.ws.scalar(3); }, "saturate:tooSmall", "argument 6"},
        {"map too small", [](SaturateArgs& a) { a.ws.setCell(a.maps, 1, a.ws.numeric(mxSINGLE_CLASS, 19, 1)); },
         "saturate:tooSmall", "cell 2"},
        {"sparse map", [](SaturateArgs& a) { const_cast<mxArray*>(mxGetCell(a.maps, 0))->sparse = true; },
         "saturate:wrongClass", "cell 1"},
    };
    expectBadCalls(cases, [] { return SaturateArgs({4, 5}, {5, 4}, 2, 1.0); });
}

}  // namespace
