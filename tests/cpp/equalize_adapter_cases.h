// The adapter tests of equalize_f32 and equalize_f64, which share one entry
// adapter: included by each test file after it defines
//   EqualizeValue        the working type (float or double)
//   kFunction            the plug-in's name
//   kMapClass            the class of its maps
// Runs the real mexFunction in the own host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "equalize/equalize_local_energy.h"
#include "host/own/own_host.h"
#include "tests/cpp/expect_mex_error.h"

namespace {

using ownhost::dataOf;
using ownhost::Workspace;
using T = EqualizeValue;

// Arguments of one call: M maps of X x Y holding small integers, each with
// two spare elements beyond X * Y.
struct EqualizeArgs {
    Workspace ws;
    int X, Y, M;
    mxArray* maps;
    std::vector<const mxArray*> args;

    EqualizeArgs(int x, int y, int m, double margin, double hx, double hy, double f, unsigned seed = 1)
        : X(x), Y(y), M(m) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> value(0, 9);
        maps = ws.cell(static_cast<size_t>(m), 1);
        for (int k = 0; k < m; ++k) {
            mxArray* map = ws.numeric(kMapClass, static_cast<size_t>(x) * y + 2, 1);
            for (size_t e = 0; e < mxGetNumberOfElements(map); ++e) dataOf<T>(map)[e] = static_cast<T>(value(rng));
            ws.setCell(maps, k, map);
        }
        args = {ws.scalar(x), ws.scalar(y), ws.scalar(m), ws.scalar(margin), ws.scalar(hx), ws.scalar(hy), maps,
                ws.scalar(f)};
    }
    std::vector<std::vector<T>> values() const {
        std::vector<std::vector<T>> out;
        for (int k = 0; k < M; ++k) {
            const mxArray* map = mxGetCell(maps, k);
            out.emplace_back(dataOf<T>(map), dataOf<T>(map) + mxGetNumberOfElements(map));
        }
        return out;
    }
};

// The kernel run directly on copies of the maps, with the given parameters.
std::vector<std::vector<T>> kernelResult(const EqualizeArgs& a, int margin, int hx, int hy, double f) {
    std::vector<std::vector<T>> maps = a.values();
    std::vector<T*> pointers;
    for (auto& map : maps) pointers.push_back(map.data());
    EqualizeCall<T> call;
    call.extentX = a.X;
    call.extentY = a.Y;
    call.mapCount = a.M;
    call.margin = margin;
    call.halfWindowX = hx;
    call.halfWindowY = hy;
    call.floorFraction = f;
    call.maps = {pointers.data(), a.M};
    equalizeLocalEnergy(call);
    return maps;
}

bool sameBits(const std::vector<std::vector<T>>& a, const std::vector<std::vector<T>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k].size() != b[k].size() || std::memcmp(a[k].data(), b[k].data(), a[k].size() * sizeof(T)) != 0) {
            return false;
        }
    }
    return true;
}

TEST(EqualizeAdapter, RoundsItsArgumentsAndRunsTheKernel) {
    // margin 1.5 -> 2, hx 0.5 -> 1, hy 2.49 -> 2; an extra trailing argument is ignored.
    EqualizeArgs a(13, 15, 3, 1.5, 0.5, 2.49, 0.25);
    a.args.push_back(a.ws.scalar(9));
    const auto want = kernelResult(a, 2, 1, 2, 0.25);
    const ownhost::CallReport report = ownhost::callMex(0, a.args);
    EXPECT_TRUE(sameBits(a.values(), want));
    EXPECT_FALSE(sameBits(a.values(), EqualizeArgs(13, 15, 3, 1.5, 0.5, 2.49, 0.25).values()));
    for (const auto& map : a.values()) EXPECT_EQ(map.size(), 13u * 15 + 2);
    // Left to the host: the map pointer list only. Besides it the sharing
    // registry, the three scratch tables (13 columns and a list each), and
    // the summed-area bands' progress and the local-mean blocks' maxima.
    EXPECT_EQ(report.leftoverBytes, (std::vector<size_t>{3 * sizeof(void*)}));
    EXPECT_EQ(report.blocksAllocated, 2u + 3u * 14u + 2u);
}

TEST(EqualizeAdapter, ValidEdgeCalls) {
    struct Case {
        const char* what;
        int X, Y, M;
        double margin, hx, hy, f;
        bool changes;
    };
    const double big = 2147483647.0;
    const std::vector<Case> cases = {
        {"no maps", 8, 8, 0, 1, 1, 1, 0.5, false},
        {"empty inner rectangle", 6, 30, 2, 1, 2, 1, 0.5, false},
        {"hx + margin beyond 32 bits", 9, 9, 2, 1, big, 0, 0.5, false},
        {"margin beyond the maps", 9, 9, 2, big, 0, 0, 0.5, false},
        {"NaN fraction", 8, 8, 2, 1, 1, 1, std::nan(""), true},
        {"infinite fraction", 8, 8, 2, 1, 1, 1, INFINITY, true},
        {"negative fraction", 8, 8, 2, 1, 1, 1, -2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EqualizeArgs a(c.X, c.Y, c.M, c.margin, c.hx, c.hy, c.f);
        const auto before = a.values();
        ownhost::callMex(0, a.args);
        EXPECT_EQ(!sameBits(a.values(), before), c.changes);
        if (c.changes) {
            EXPECT_TRUE(sameBits(a.values(), kernelResult(EqualizeArgs(c.X, c.Y, c.M, c.margin, c.hx, c.hy, c.f),
                                                          static_cast<int>(c.margin), static_cast<int>(c.hx),
                                                          static_cast<int>(c.hy), c.f)));
        }
    }
    // Cells beyond the first M are not read; other scalar classes are accepted.
    EqualizeArgs a(7, 7, 2, 1, 1, 1, 0.5);
    mxArray* longer = a.ws.cell(3, 1);
    a.ws.setCell(longer, 0, mxGetCell(a.maps, 0));
    a.ws.setCell(longer, 1, mxGetCell(a.maps, 1));
    a.ws.setCell(longer, 2, a.ws.scalar(1, mxCHAR_CLASS));
    a.args[6] = longer;
    a.args[2] = a.ws.scalar(2, mxINT32_CLASS);
    a.args[3] = a.ws.scalar(1, mxLOGICAL_CLASS);
    const auto want = kernelResult(a, 1, 1, 1, 0.5);
    ownhost::callMex(0, a.args);
    EXPECT_TRUE(sameBits(a.values(), want));
}

TEST(EqualizeAdapter, BadCallsRaiseBeforeWriting) {
    const std::string id = std::string(kFunction) + ":";
    const std::vector<BadCall<EqualizeArgs>> cases = {
        {"X below 1", [](EqualizeArgs& a) { a.args[0] = a.ws.scalar(0.4); }, id + "outOfRange", "argument 1 (extentX)"},
        {"margin rounding to 0", [](EqualizeArgs& a) { a.args[3] = a.ws.scalar(0.49); }, id + "outOfRange", "margin"},
        {"fewer cells than maps", [](EqualizeArgs& a) { a.args[2] = a.ws.scalar(4); }, id + "tooSmall",
         "argument 7 (maps)"},
        {"map too small", [](EqualizeArgs& a) { a.ws.setCell(a.maps, 2, a.ws.numeric(kMapClass, 35, 1)); },
         id + "tooSmall", "cell 3"},
        {"complex map", [](EqualizeArgs& a) { const_cast<mxArray*>(mxGetCell(a.maps, 1))->complex = true; },
         id + "wrongClass", "cell 2"},
        {"fraction not a scalar", [](EqualizeArgs& a) { a.args[7] = a.ws.doubles({}); }, id + "notScalar",
         "argument 8 (floorFraction)"},
        {"complex fraction", [](EqualizeArgs& a) { const_cast<mxArray*>(a.args[7])->complex = true; },
         id + "notScalar", "argument 8"},
    };
    expectBadCalls(cases, [] { return EqualizeArgs(6, 6, 3, 1, 1, 1, 0.5); });
}

}  // namespace
