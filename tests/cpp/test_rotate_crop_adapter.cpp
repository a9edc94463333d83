// rotate_crop through its real mexFunction in the own host: argument order
// and rounding, mixed 4-byte classes, valid empty extents and boundary
// positions, and the bad calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/own/own_host.h"
#include "tests/cpp/expect_mex_error.h"

namespace {

using ownhost::dataOf;
using ownhost::Workspace;

const uint32_t kSentinel = 0xDEADBEEFu;
const double kHalfPi = 1.5707963267948966;  // the double nearest pi / 2

// A W x H patch (plus two sentinels) and an SW x SH source whose cell (x, y)
// holds 1000 * x + y, as arguments of one call.
struct CropArgs {
    Workspace ws;
    mxArray* patch;
    mxArray* source;
    std::vector<const mxArray*> args;

    CropArgs(double A, double B, double P, double Q, int W, int H, int SW, int SH, double angle,
             mxClassID patchClass = mxSINGLE_CLASS, mxClassID sourceClass = mxSINGLE_CLASS) {
        patch = ws.numeric(patchClass, static_cast<size_t>(std::max(W, 0)) * std::max(H, 0) + 2, 1);
        for (size_t k = 0; k < mxGetNumberOfElements(patch); ++k) dataOf<uint32_t>(patch)[k] = kSentinel;
        source = ws.numeric(sourceClass, std::max(SW, 0), std::max(SH, 0));
        for (int x = 1; x <= SW; ++x) {
            for (int y = 1; y <= SH; ++y) dataOf<uint32_t>(source)[(x - 1) + SW * (y - 1)] = 1000u * x + y;
        }
        args = {patch,         source,        ws.scalar(A), ws.scalar(B),  ws.scalar(P),    ws.scalar(Q),
                ws.scalar(W),  ws.scalar(H),  ws.scalar(SW), ws.scalar(SH), ws.scalar(angle)};
    }
    uint32_t cell(int64_t k) const { return dataOf<uint32_t>(patch)[k]; }
};

uint32_t named(int x, int y, int SW, int SH) {
    return (x >= 1 && x <= SW && y >= 1 && y <= SH) ? 1000u * x + y : 0u;
}

TEST(RotateCropAdapter, QuarterTurnInEveryClassPairing) {
    const std::vector<std::pair<mxClassID, mxClassID>> pairings = {
        {mxSINGLE_CLASS, mxSINGLE_CLASS}, {mxINT32_CLASS, mxSINGLE_CLASS},  {mxSINGLE_CLASS, mxUINT32_CLASS},
        {mxUINT32_CLASS, mxINT32_CLASS},  {mxINT32_CLASS, mxINT32_CLASS}};
    // A = 4.5 and Q = 2.5 round half up to 5 and 3; P = -2.5 rounds to -2.
    const int A = 5, B = 7, P = -2, Q = 3, W = 6, H = 5, SW = 9, SH = 8;
    for (const auto& [patchClass, sourceClass] : pairings) {
        SCOPED_TRACE(testing::Message() << "classes " << patchClass << " <- " << sourceClass);
        CropArgs a(4.5, B, -2.5, 2.5, W, H, SW, SH, kHalfPi, patchClass, sourceClass);
        a.args.push_back(a.ws.scalar(99));  // an extra trailing argument is ignored
        const ownhost::CallReport report = ownhost::callMex(0, a.args);
        EXPECT_TRUE(report.leftoverBytes.empty());
        for (int x = 1; x <= W; ++x) {
            for (int y = 1; y <= H; ++y) {
                ASSERT_EQ(a.cell((x - 1) + W * (y - 1)), named(A + (y - Q), B - (x - P), SW, SH)) << x << "," << y;
            }
        }
        EXPECT_EQ(a.cell(W * H), kSentinel);
        EXPECT_EQ(a.cell(W * H + 1), kSentinel);
    }
}

TEST(RotateCropAdapter, ValidCallsAtTheLimits) {
    struct Case {
        const char* what;
        double A, B, P, Q;
        int W, H, SW, SH;
        std::vector<uint32_t> want;  // the whole patch array afterwards
    };
    const uint32_t S = kSentinel;
    const std::vector<Case> cases = {
        {"W = 0 writes nothing", 2, 2, 1, 1, 0, 3, 4, 4, {S, S}},
        {"negative H writes nothing", 2, 2, 1, 1, 3, -4, 4, 4, {S, S}},
        {"SW = 0: all zero", 2, 2, 1, 1, 2, 2, 0, 4, {0, 0, 0, 0, S, S}},
        {"negative SH: all zero", 2, 2, 1, 1, 2, 1, 4, -6, {0, 0, S, S}},
        {"source position INT32_MAX", 2147483647, 1, 1, 1, 1, 1, 4, 4, {0, S, S}},
        {"source position INT32_MIN", 1, -2147483648.0, 1, 1, 1, 2, 4, 4, {0, 0, S, S}},
        // x - P = 2147483647 and A = -2147483646 land on source x = 1.
        {"offset INT32_MAX from P = -2147483646", -2147483646, 1, -2147483646, 1, 1, 1, 4, 4, {1001, S, S}},
        {"offset 1 - INT32_MAX from Q = INT32_MAX", 3, 3, 2, 2147483647, 2, 1, 4, 4, {0, 0, S, S}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CropArgs a(c.A, c.B, c.P, c.Q, c.W, c.H, c.SW, c.SH, 0.0);
        ownhost::callMex(0, a.args);
        ASSERT_EQ(mxGetNumberOfElements(a.patch), c.want.size());
        EXPECT_EQ(std::vector<uint32_t>(dataOf<uint32_t>(a.patch), dataOf<uint32_t>(a.patch) + c.want.size()), c.want);
    }
}

// An array the call neither reads nor writes is not judged: [] (a double of
// no elements, as Octave passes it) or any other class is accepted there.
TEST(RotateCropAdapter, ArraysTheCallDoesNotTouchMayBeAnything) {
    struct Case {
        const char* what;
        int W, H, SW, SH;
        bool patchUntouched;  // else only the source is untouched
    };
    const std::vector<Case> cases = {
        {"W = 0", 0, 3, 4, 4, true},
        {"negative H", 3, -4, 4, 4, true},
        {"SW = 0", 2, 2, 0, 4, false},
        {"negative SH", 2, 1, 4, -6, false},
    };
    for (const Case& c : cases) {
        for (mxClassID other : {mxDOUBLE_CLASS, mxCHAR_CLASS, mxCELL_CLASS}) {
            SCOPED_TRACE(testing::Message() << c.what << ", class " << other);
            CropArgs a(2, 2, 1, 1, c.W, c.H, c.SW, c.SH, 0.0);
            mxArray* nothing = other == mxCELL_CLASS ? a.ws.cell(0, 0) : a.ws.numeric(other, 0, 0);
            if (c.patchUntouched) a.args[0] = nothing;
            a.args[1] = nothing;
            ownhost::callMex(0, a.args);
            if (!c.patchUntouched) {
                const size_t n = static_cast<size_t>(c.W) * c.H;
                EXPECT_EQ(std::vector<uint32_t>(dataOf<uint32_t>(a.patch), dataOf<uint32_t>(a.patch) + n),
                          std::vector<uint32_t>(n, 0u));
            }
        }
    }
}

TEST(RotateCropAdapter, BadCallsRaiseBeforeWriting) {
    const std::vector<BadCall<CropArgs>> cases = {
        {"int16 source", [](CropArgs& a) { a.args[1] = a.ws.numeric(mxINT16_CLASS, 12, 12); }, "rotate_crop:wrongClass",
         "argument 2 (source)"},
        {"patch one short", [](CropArgs& a) { a.args[0] = a.ws.numeric(mxSINGLE_CLASS, 19, 1); }, "rotate_crop:tooSmall",
         "argument 1 (patch)"},
        {"source one short", [](CropArgs& a) { a.args[1] = a.ws.numeric(mxSINGLE_CLASS, 143, 1); },
         "rotate_crop:tooSmall", "argument 2 (source)"},
        {"patch shares the source", [](CropArgs& a) { a.args[0] = a.ws.sharedCopy(a.source); },
         "rotate_crop:sharedData", "shares its data with"},
        {"offsets x - P pass INT32_MAX", [](CropArgs& a) { a.args[4] = a.ws.scalar(-2147483647.0); },
         "rotate_crop:outOfRange", "argument 5 (patchCentreX)"},
        {"offsets y - Q pass INT32_MAX", [](CropArgs& a) { a.args[5] = a.ws.scalar(-2147483645.0); },
         "rotate_crop:outOfRange", "argument 6 (patchCentreY)"},
        {"source x passes INT32_MAX", [](CropArgs& a) { a.args[2] = a.ws.scalar(2147483646.0); },
         "rotate_crop:outOfRange", "argument 3 (sourceCentreX)"},
        {"source y passes INT32_MIN", [](CropArgs& a) { a.args[3] = a.ws.scalar(-2147483648.0); },
         "rotate_crop:outOfRange", "argument 4 (sourceCentreY)"},
        {"rotated x passes INT32_MAX",
         [](CropArgs& a) {
             // Fits at angle 0 (up to 2147483647), not at 0.7 (2147483648).
             a.args[2] = a.ws.scalar(2147483645.0);
             a.args[10] = a.ws.scalar(0.7);
         },
         "rotate_crop:outOfRange", "source x positions"},
    };
    // A 5 x 4 patch centred at (3, 2), from a 12 x 12 source, at angle 0:
    // x - P runs -2..2, y - Q runs -1..2.
    expectBadCalls(cases, [] { return CropArgs(6, 6, 3, 2, 5, 4, 12, 12, 0.0); });
}

}  // namespace
