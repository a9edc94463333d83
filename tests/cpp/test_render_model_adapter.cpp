// render_model through its real mexFunction in the own host: the cell layout
// of the response grid and the stamps, memory left to the host, cells the
// kernel never reads, and the bad calls, which must leave every canvas as it
// was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "detect/render_model.h"
#include "host/own/own_host.h"
#include "tests/cpp/expect_mex_error.h"

namespace {

using ownhost::Workspace;

// Two images (6 x 5 and 7 x 8), O = 3, h = 1; image 2 is drawn by default.
struct RenderArgs {
    Workspace ws;
    int N = 2, O = 3, h = 1;
    std::vector<int> X = {6, 7}, Y = {5, 8};
    mxArray* responses;
    mxArray* stamps;
    mxArray* canvases;
    std::vector<const mxArray*> args;

    // Sets up a complete valid call that each test then alters. Only one response is given a
    // value, so the expected drawing counts on ws.numeric handing out zeroed elements for the
    // others.
    RenderArgs() {
        responses = ws.cell(N, O);
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < O; ++j) {
                mxArray* r = ws.numeric(mxSINGLE_CLASS, X[i], Y[i]);
                ws.setCell(responses, i + N * j, r);
            }
        }
        stamps = ws.cell(1, O);
        for (int j = 0; j < O; ++j) {
            mxArray* s = ws.numeric(mxDOUBLE_CLASS, 3, 3);
            // Each stamp has its own range, 10 to 18, 20 to 28 and 30 to 38, so a drawn value
            // shows both which stamp was used and which of its elements.
            for (int k = 0; k < 9; ++k) ownhost::dataOf<double>(s)[k] = 10.0 * (j + 1) + k;
            ws.setCell(stamps, j, s);
        }
        canvases = ws.cell(1, N);
        for (int i = 0; i < N; ++i) {
            mxArray* c = ws.numeric(mxSINGLE_CLASS, X[i] * Y[i] + 2, 1);
            // The 3.0 fill shows two things: inside X * Y it must be cleared or drawn over, and in
            // the two elements beyond it must remain.
            for (int k = 0; k < X[i] * Y[i] + 2; ++k) ownhost::dataOf<float>(c)[k] = 3.0f;
            ws.setCell(canvases, i, c);
        }
        // Image 2, orientation 1: response 4 at (3, 4); element there, given
        // as (2.5, 1.5) displaced by (0, 2).
        response(1, 1)[(3 - 1) + 7 * (4 - 1)] = 4.0f;
        // Indices into args are one below the argument numbers in the error messages. The
        // element's orientation in args[10] counts from 0, so 1 selects the second stamp, while
        // the image number in args[14] counts from 1, so 2 selects the second image.
        args = {ws.scalar(N),  ws.doubles({6, 7}),  ws.doubles({5, 8}), ws.scalar(O),      ws.scalar(1),
                ws.scalar(1),  ws.scalar(h),        responses,          stamps,            ws.scalar(1),
                ws.doubles({1}), ws.doubles({2.5}), ws.doubles({1.5}),  canvases,          ws.scalar(2),
                ws.scalar(0),  ws.scalar(2)};
    }
    float* response(int i, int j) const { return ownhost::dataOf<float>(mxGetCell(responses, i + N * j)); }
    float* canvas(int i) const { return ownhost::dataOf<float>(mxGetCell(canvases, i)); }
    // Copies raw bytes, so canvases of any class can be compared. Empty cells are left out, so
    // entry i matches cell i only while no earlier cell is null.
    std::vector<std::vector<unsigned char>> snapshot() const {
        std::vector<std::vector<unsigned char>> out;
        for (size_t i = 0; i < mxGetNumberOfElements(canvases); ++i) {
            const mxArray* c = mxGetCell(canvases, i);
            if (c != nullptr) out.push_back(*c->storage);
        }
        return out;
    }
};

TEST(RenderModelAdapter, DrawsTheChosenImageThroughTheCellLayout) {
    RenderArgs a;
    a.args.push_back(a.ws.scalar(7));  // extra trailing arguments are ignored
    // The other image's extents are never read: not even a number is needed.
    a.args[1] = a.ws.doubles({std::nan(""), 7});
    const auto before = a.snapshot();
    const ownhost::CallReport report = ownhost::callMex(0, a.args);
    // Left to the host: the response table (N*O), the stamp table (O), the canvas table (N).
    EXPECT_EQ(report.leftoverBytes, (std::vector<size_t>{6 * sizeof(void*), 3 * sizeof(void*), 2 * sizeof(void*)}));
    // The sharing registry, the three tables, and the neighbourhood table (3 arrays of O + 1 blocks).
    EXPECT_EQ(report.blocksAllocated, 1u + 3u + 3u * 4u);
    EXPECT_EQ(a.snapshot()[0], before[0]);  // image 1's canvas
    const float* c = a.canvas(1);
    for (int x = 1; x <= 7; ++x) {
        for (int y = 1; y <= 8; ++y) {
            float want = 0.0f;
            // The stamp reaches h = 1 cell around (3, 4), so it covers x from 2 to 4 and y from 3
            // to 5; the rest of the canvas must be cleared to 0.
            if (std::abs(x - 3) <= 1 && std::abs(y - 4) <= 1) {
                // The response 4 is drawn with weight 2. The centre is 2 * (20 + 1 + 3) = 48, and
                // the corners (2, 3) and (4, 5) are 40 and 56.
                want = static_cast<float>(2.0 * (20.0 + (x - 3 + 1) + 3 * (y - 4 + 1)));
            }
            EXPECT_EQ(c[(x - 1) + 7 * (y - 1)], want) << x << "," << y;
        }
    }
    EXPECT_EQ(c[56], 3.0f);  // beyond X * Y
    EXPECT_EQ(c[57], 3.0f);
}

TEST(RenderModelAdapter, CellsNeverReadMayHoldAnything) {
    // Other images' response maps and canvases are not read: any class, or none.
    RenderArgs a;
    // With N = 2, image 1 owns cells 0, 2 and 4 of the response grid, and image 2 owns 1, 3 and 5.
    // The two cells changed here therefore both belong to the image that is not drawn.
    a.ws.setCell(a.responses, 0, nullptr);
    a.ws.setCell(a.responses, 2, a.ws.numeric(mxDOUBLE_CLASS, 1, 1));
    a.ws.setCell(a.canvases, 0, a.ws.numeric(mxINT8_CLASS, 2, 2));
    ownhost::callMex(0, a.args);
    EXPECT_EQ(a.canvas(1)[(3 - 1) + 7 * (4 - 1)], static_cast<float>(2.0 * 24.0));
    // No elements: the canvas is cleared, nothing drawn.
    RenderArgs b;
    // The count and the three element lists are changed together so that they agree on zero
    // elements.
    b.args[9] = b.ws.scalar(0);
    b.args[10] = b.args[11] = b.args[12] = b.ws.doubles({});
    ownhost::callMex(0, b.args);
    for (int k = 0; k < 56; ++k) ASSERT_EQ(b.canvas(1)[k], 0.0f) << k;
    EXPECT_EQ(b.canvas(1)[56], 3.0f);
}

// Steps that leave the map from every element's displaced position change
// nothing: a limit far beyond them draws the same bits as the kernel with a
// limit of 4D + 4 (D the largest distance from a displaced position to a row
// or column of the map), called directly with no clamp.
TEST(RenderModelAdapter, LimitsBeyondEveryElementDrawLikeTheFullNeighbourhood) {
    // The limit goes to the adapter only; the direct kernel call derives its own from D. Element
    // positions may lie outside the map.
    struct Case {
        const char* what;
        std::vector<double> orientation, x, y;
        int displacementX, displacementY, S;
        double limit;
    };
    const std::vector<Case> cases = {
        {"inside", {1, 0, 2}, {2.5, 4, 6}, {1.5, 3, 6}, 0, 2, 1, 2e9},
        {"left of the map", {0, 1}, {-30, -12}, {4, 9}, 0, 0, 1, 1e8},
        {"beyond both axes", {2, 1, 0}, {40, 3, -9}, {-25, 60, 2}, 1, -1, 3, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderArgs a;
        for (int j = 0; j < a.O; ++j) {
            // Replaces the single response with values from 0 to 2.5 that jump from cell to cell,
            // so visiting a different set of positions is likely to change the maximum. Quarters
            // are exact in float.
            for (int k = 0; k < 56; ++k) a.response(1, j)[k] = static_cast<float>((7 * k + 3 * j) % 11) / 4.0f;
        }
        const int K = static_cast<int>(c.x.size());
        int64_t D = 0;
        for (int k = 0; k < K; ++k) {
            // Rounds half up as the call does, so 2.5 becomes 3, then adds the displacement. The
            // clamp has to be judged from this displaced position, not from the one given.
            const int64_t x = std::lround(std::floor(c.x[k] + 0.5)) + c.displacementX;
            const int64_t y = std::lround(std::floor(c.y[k] + 0.5)) + c.displacementY;
            // 7 and 8 are the extents of image 2. In "left of the map", x = -30 lies 37 from row
            // 7, so D = 37 and the direct limit is 4 * 37 + 4 = 152.
            D = std::max({D, std::abs(x - 1), std::abs(7 - x), std::abs(y - 1), std::abs(8 - y)});
        }
        // Takes all 58 elements, the two beyond X * Y included, so the direct run starts from the
        // same canvas as the adapter and leaves the fixture's own canvas untouched.
        std::vector<float> direct(a.canvas(1), a.canvas(1) + 58);
        std::vector<const float*> responses(a.N * a.O);
        for (int k = 0; k < a.N * a.O; ++k) responses[k] = ownhost::dataOf<float>(mxGetCell(a.responses, k));
        std::vector<const double*> stamps(a.O);
        for (int j = 0; j < a.O; ++j) stamps[j] = ownhost::dataOf<double>(mxGetCell(a.stamps, j));
        // The first canvas is null because the direct call draws only the second image.
        std::vector<float*> canvases = {nullptr, direct.data()};
        const double extentsX[] = {6, 7}, extentsY[] = {5, 8};
        RenderModelCall call = {};
        call.imageCount = a.N;
        call.orientationCount = a.O;
        call.positionShiftLimit = static_cast<int32_t>(4 * D + 4);
        call.orientationShiftLimit = c.S;
        call.stampHalfSize = a.h;
        call.elementCount = K;
        call.displacementX = c.displacementX;
        call.displacementY = c.displacementY;
        // Counts from 0 here, so 1 is the same image as the 2 in args[14].
        call.image = 1;
        call.extentsX = extentsX;
        call.extentsY = extentsY;
        // N goes with the table because the maps are laid out with image i, orientation j at i + N
        // * j.
        call.responseMaps = {responses.data(), a.N};
        call.stamps = stamps.data();
        call.canvases = canvases.data();
        call.elementOrientation = c.orientation.data();
        call.elementX = c.x.data();
        call.elementY = c.y.data();
        renderModel(call);

        // From here the adapter gets the same elements, displacement and S as the direct call;
        // only the position limit differs.
        a.args[4] = a.ws.scalar(c.limit);
        a.args[5] = a.ws.scalar(c.S);
        a.args[9] = a.ws.scalar(K);
        a.args[10] = a.ws.doubles(c.orientation);
        a.args[11] = a.ws.doubles(c.x);
        a.args[12] = a.ws.doubles(c.y);
        a.args[15] = a.ws.scalar(c.displacementX);
        a.args[16] = a.ws.scalar(c.displacementY);
        ownhost::callMex(0, a.args);
        EXPECT_EQ(std::memcmp(a.canvas(1), direct.data(), 58 * sizeof(float)), 0);
        // Two blank canvases would also compare equal, so at least one of the 56 cells has to be
        // nonzero for the comparison above to mean anything.
        EXPECT_NE(std::count(direct.begin(), direct.begin() + 56, 0.0f), 56) << "the fixture draws something";
    }
}

TEST(RenderModelAdapter, BadCallsRaiseBeforeWriting) {
    // Image numbers are rounded before they are checked: 0.4 becomes 0 and 2.5 becomes 3, both
    // outside 1 to 2.
    const std::vector<BadCall<RenderArgs>> cases = {
        {"S above O", [](RenderArgs& a) { a.args[5] = a.ws.scalar(4); }, "render_model:outOfRange",
         "argument 6 (orientationShiftLimit)"},
        {"huge neighbourhood from a far element",
         [](RenderArgs& a) {
             // A limit of 2e9 alone is accepted, as the test above shows, because steps beyond the
             // map can be dropped. Here the element also lies about 2e9 away, so the steps that
             // could reach the map are themselves too many.
             a.args[4] = a.ws.scalar(2e9);
             a.args[11] = a.ws.doubles({2e9});
         },
         "render_model:tooLarge", "positionShiftLimit"},
        {"h too large for the stamps", [](RenderArgs& a) { a.args[6] = a.ws.scalar(2); }, "render_model:tooSmall",
         "argument 9 (stamps), cell 1"},
        {"image number 0", [](RenderArgs& a) { a.args[14] = a.ws.scalar(0.4); }, "render_model:outOfRange",
         "argument 15 (imageNumber)"},
        {"image number above N", [](RenderArgs& a) { a.args[14] = a.ws.scalar(2.5); }, "render_model:outOfRange",
         "argument 15 (imageNumber)"},
        {"too few response cells", [](RenderArgs& a) { a.args[7] = a.ws.cell(2, 2); }, "render_model:tooSmall",
         "argument 8 (responseMaps)"},
        {"too few stamp cells", [](RenderArgs& a) { a.args[8] = a.ws.cell(1, 2); }, "render_model:tooSmall",
         "argument 9 (stamps)"},
        {"too few canvas cells", [](RenderArgs& a) { a.args[13] = a.ws.cell(1, 1); }, "render_model:tooSmall",
         "argument 14 (canvases)"},
        {"too few extents", [](RenderArgs& a) { a.args[2] = a.ws.doubles({5}); }, "render_model:tooSmall",
         "argument 3 (extentsY)"},
        {"drawn extent infinite", [](RenderArgs& a) { a.args[2] = a.ws.doubles({5, INFINITY}); },
         "render_model:outOfRange", "argument 3 (extentsY) entry 2"},
        {"too few orientations", [](RenderArgs& a) { a.args[9] = a.ws.scalar(2); }, "render_model:tooSmall",
         "argument 11 (elementOrientation)"},
        {"orientation equal to O", [](RenderArgs& a) { a.args[10] = a.ws.doubles({3}); }, "render_model:outOfRange",
         "argument 11 (elementOrientation) entry 1"},
        {"x plus displacement beyond 32 bits",
         [](RenderArgs& a) {
             // Each number fits in 32 bits by itself, but their sum, 2147484000, is 353 above
             // INT32_MAX.
             a.args[11] = a.ws.doubles({2147483000.0});
             a.args[15] = a.ws.scalar(1000);
         },
         "render_model:outOfRange", "displacementX (argument 16)"},
        {"y plus displacement below 32 bits",
         [](RenderArgs& a) {
             // The lowest 32-bit value is valid by itself; the displacement of -1 takes the sum
             // one below it.
             a.args[12] = a.ws.doubles({-2147483648.0});
             a.args[16] = a.ws.scalar(-1);
         },
         "render_model:outOfRange", "argument 13 (elementY)"},
        {"drawn response map too small",
         [](RenderArgs& a) { a.ws.setCell(a.responses, 3, a.ws.numeric(mxSINGLE_CLASS, 55, 1)); },
         "render_model:tooSmall", "argument 8 (responseMaps), cell 4"},
        {"stamp too small", [](RenderArgs& a) { a.ws.setCell(a.stamps, 0, a.ws.numeric(mxDOUBLE_CLASS, 8, 1)); },
         "render_model:tooSmall", "cell 1"},
        {"drawn canvas too small", [](RenderArgs& a) { a.ws.setCell(a.canvases, 1, a.ws.numeric(mxSINGLE_CLASS, 55, 1)); },
         "render_model:tooSmall", "argument 14 (canvases), cell 2"},
        {"drawn canvas double", [](RenderArgs& a) { a.ws.setCell(a.canvases, 1, a.ws.numeric(mxDOUBLE_CLASS, 56, 1)); },
         "render_model:wrongClass", "argument 14 (canvases), cell 2"},
        {"canvas shares a drawn response map",
         [](RenderArgs& a) { a.ws.setCell(a.canvases, 1, a.ws.sharedCopy(mxGetCell(a.responses, 1))); },
         "render_model:sharedData", "argument 8 (responseMaps), cell 2"},
        {"canvas shares another image's response map",
         [](RenderArgs& a) {
             // Image 1 needs only 6 * 5 = 30 elements, but the shared data also serves as the
             // canvas of image 2, which needs 56. With fewer, the call could fail for size instead
             // of sharing.
             mxArray* big = a.ws.numeric(mxSINGLE_CLASS, 56, 1);
             a.ws.setCell(a.responses, 0, big);
             a.ws.setCell(a.canvases, 1, a.ws.sharedCopy(big));
         },
         "render_model:sharedData", "argument 8 (responseMaps), cell 1"},
        {"canvas shares the other canvas",
         [](RenderArgs& a) { a.ws.setCell(a.canvases, 0, a.ws.sharedCopy(mxGetCell(a.canvases, 1))); },
         "render_model:sharedData", "argument 14 (canvases), cell 1"},
    };
    // The factory supplies the valid default call, which draws image 2 with 7 * 8 = 56 elements.
    // That is why 55 is one short in the map and canvas cases, and why cells of image 2 are the
    // ones altered there.
    expectBadCalls(cases, [] { return RenderArgs(); });
}

}  // namespace
