// oriented_energy through its real mexFunction in the own host: the maps it
// writes, the calls that read nothing, and the bad calls particular to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "filter/oriented_energy.h"
#include "host/own/own_host.h"
#include "tests/cpp/expect_mex_error.h"

namespace {

using ownhost::dataOf;
using ownhost::Workspace;

// An X x Y image with a border of h, O orientations x ns scales of
// kernels (in arrays of at least `room` elements), and O maps of X * Y + 2
// values.
struct EnergyArgs {
    Workspace ws;
    int X, Y, h, O, ns;
    mxArray *padded, *re, *im, *maps;
    std::vector<const mxArray*> args;

    EnergyArgs(int x, int y, int halfWidth, int o, int scales, size_t room = 0)
        : X(x), Y(y), h(halfWidth), O(o), ns(scales) {
        const size_t rows = static_cast<size_t>(X + 2 * h), cols = static_cast<size_t>(Y + 2 * h);
        const size_t taps = std::max(room, static_cast<size_t>((2 * h + 1) * (2 * h + 1) * O * ns));
        padded = ws.numeric(mxDOUBLE_CLASS, rows, cols);
        for (size_t k = 0; k < rows * cols; ++k) dataOf<double>(padded)[k] = std::sin(0.37 * k) + 0.01 * (k % 7);
        re = ws.numeric(mxDOUBLE_CLASS, taps, 1);
        im = ws.numeric(mxDOUBLE_CLASS, taps, 1);
        for (size_t k = 0; k < taps; ++k) {
            dataOf<double>(re)[k] = std::cos(0.91 * k);
            dataOf<double>(im)[k] = std::sin(0.53 * k + 1);
        }
        maps = ws.cell(1, static_cast<size_t>(O));
        for (int j = 0; j < O; ++j) {
            mxArray* map = ws.numeric(mxSINGLE_CLASS, static_cast<size_t>(X * Y + 2), 1);
            for (int k = 0; k < X * Y + 2; ++k) dataOf<float>(map)[k] = -1.5f;
            ws.setCell(maps, j, map);
        }
        args = {ws.scalar(X), ws.scalar(Y), ws.scalar(h), ws.scalar(O), ws.scalar(ns), padded, re, im, maps};
    }
    std::vector<std::vector<float>> values() const {
        std::vector<std::vector<float>> out;
        for (int k = 0; k < O; ++k) {
            const mxArray* map = mxGetCell(maps, k);
            if (map == nullptr) {
                out.emplace_back();
                continue;
            }
            out.emplace_back(dataOf<float>(map), dataOf<float>(map) + mxGetNumberOfElements(map));
        }
        return out;
    }
    // The core run directly on copies of the maps.
    std::vector<std::vector<float>> coreResult() const {
        std::vector<std::vector<float>> copies = values();
        std::vector<float*> pointers;
        for (auto& map : copies) pointers.push_back(map.data());
        const OrientedEnergyCall call = {X, Y, h, O, ns, dataOf<double>(padded), X + 2 * h,
                                         dataOf<double>(re), dataOf<double>(im), pointers.data()};
        EXPECT_TRUE(orientedEnergy(call));
        return copies;
    }
};

TEST(OrientedEnergyAdapter, WritesTheCoresMaps) {
    for (const auto& sizes : std::vector<std::vector<int>>{{30, 20, 3, 4, 1}, {7, 45, 6, 2, 2}, {1, 1, 0, 1, 1}}) {
        EnergyArgs a(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4]);
        a.args.push_back(a.ws.scalar(1));  // an extra trailing argument is ignored
        const auto want = a.coreResult();
        const auto before = a.values();
        ownhost::callMex(0, a.args);
        EXPECT_EQ(a.values(), want);
        for (int o = 0; o < a.O; ++o) {
            EXPECT_NE(a.values()[o], before[o]);
            EXPECT_EQ(a.values()[o][a.X * a.Y], -1.5f);  // beyond X * Y: left alone
            EXPECT_GE(a.values()[o][0], 0.0f);
        }
    }
}

TEST(OrientedEnergyAdapter, AnEmptyImageReadsNothing) {
    // X or Y of 0: the image, the kernels and the maps are not read, so they may be anything.
    for (const int zeroIndex : {0, 1}) {
        EnergyArgs a(4, 5, 2, 2, 1);
        a.args[zeroIndex] = a.ws.scalar(0);
        a.args[5] = a.ws.numeric(mxSINGLE_CLASS, 1, 1);
        a.args[6] = a.ws.numeric(mxDOUBLE_CLASS, 0, 0);
        a.ws.setCell(a.maps, 1, nullptr);
        const auto before = a.values();
        ownhost::callMex(0, a.args);
        EXPECT_EQ(a.values(), before);
    }
}

// The bad calls particular to oriented_energy; the generic ones come from its
// table (tests/cpp/table_bad_calls.cpp).
TEST(OrientedEnergyAdapter, BadCallsRaiseBeforeWriting) {
    const std::vector<BadCall<EnergyArgs>> cases = {
        {"image without its border", [](EnergyArgs& a) { a.args[5] = a.ws.numeric(mxDOUBLE_CLASS, 4, 5); },
         "oriented_energy:tooSmall", "argument 6 (padded)"},
        {"sparse image", [](EnergyArgs& a) { a.padded->sparse = true; }, "oriented_energy:wrongClass", "argument 6"},
        {"too few real taps", [](EnergyArgs& a) { a.args[6] = a.ws.numeric(mxDOUBLE_CLASS, 17, 1); },
         "oriented_energy:tooSmall", "argument 7 (kernelsReal)"},
        {"too few imaginary taps", [](EnergyArgs& a) { a.args[7] = a.ws.numeric(mxDOUBLE_CLASS, 17, 1); },
         "oriented_energy:tooSmall", "argument 8 (kernelsImag)"},
        {"more scales than taps",
         [](EnergyArgs& a) {
             a.args[2] = a.ws.scalar(2);  // 25 taps x 2 kernels x 2 scales = 100 > 50
             a.args[4] = a.ws.scalar(2);
             a.args[5] = a.ws.numeric(mxDOUBLE_CLASS, 8, 9);
         },
         "oriented_energy:tooSmall", "argument 7"},
        {"too few cells", [](EnergyArgs& a) { a.args[8] = a.ws.cell(1, 1); }, "oriented_energy:tooSmall",
         "argument 9 (energyMaps)"},
        {"map too small", [](EnergyArgs& a) { a.ws.setCell(a.maps, 0, a.ws.numeric(mxSINGLE_CLASS, 19, 1)); },
         "oriented_energy:tooSmall", "cell 1"},
    };
    // A 4 x 5 image with h = 1 (6 x 7 padded), 2 orientations of 1 scale, 9
    // taps each, and kernel arrays with room for up to 5 kernels of 9 taps.
    expectBadCalls(cases, [] { return EnergyArgs(4, 5, 1, 2, 1, 50); });
}

}  // namespace
