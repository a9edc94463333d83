// joint_pursuit through its real mexFunction in the own host: the intake
// against a direct kernel call on copies of the data (cell numbering with a
// row count above N, arrays larger than needed, an extra trailing argument),
// the memory left to the host, and the bad calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/own/own_host.h"
#include "tests/cpp/expect_mex_error.h"
#include "pursuit/joint_pursuit.h"

namespace {

using ownhost::dataOf;
using ownhost::Workspace;

// Zero-based positions in JpArgs::args, in the order of its initializer; the two lists must change
// together. Messages count from 1, so A_K, which is 3, is argument 4. The five element vectors
// A_EO to A_EOFF must stay adjacent, because the test reaches them as A_EO + v.
enum { A_O, A_L, A_S, A_K, A_R, A_N, A_X, A_Y, A_RESPONSES, A_H, A_MASKS, A_STAMPS, A_T, A_WEIGHT, A_KEY,
       A_OFFSET, A_EO, A_EX, A_EY, A_EW, A_EOFF, A_COMMON, A_CANVASES };

// A valid call: N images of O maps X x Y in an R x O cell array (R > N, the
// extra row left unassigned), every array a little larger than needed.
struct JpArgs {
    Workspace ws;
    int O, L, S, K, R, N, X, Y, h, T;
    // Spare elements at the end of most arrays. They make the arrays longer than the call needs,
    // and their unchanged values show that nothing was written past the end.
    int extra = 3;
    mxArray *responses, *masks, *stamps, *common, *canvases;
    std::vector<const mxArray*> args;

    // The defaults are chosen to tell similar sizes apart: N = 2 differs from R = 3, and X = 14
    // from Y = 13, so a mix-up of rows or extents changes the result. The bad cases below rely on
    // these numbers.
    explicit JpArgs(int o = 3, int l = 1, int s = 1, int k = 4, int r = 3, int n = 2, int x = 14, int y = 13,
                    int halfSize = 2, int t = 4, unsigned seed = 1)
        : O(o), L(l), S(s), K(k), R(r), N(n), X(x), Y(y), h(halfSize), T(t) {
        std::mt19937 rng(seed);
        // Draws whole numbers from -4 to 12. Divided by 4 they give responses from -1 to 3 in
        // steps of 0.25, which float holds exactly.
        std::uniform_int_distribution<int> quarter(-4, 12);
        responses = ws.cell(R, O);
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < O; ++j) {
                mxArray* m = ws.numeric(mxSINGLE_CLASS, X * Y + extra, 1);
                for (int c = 0; c < X * Y + extra; ++c) dataOf<float>(m)[c] = quarter(rng) / 4.0f;
                // Cells are numbered by column with R rows. With R = 3 the images fill rows 0 and
                // 1, and cells 2, 5 and 8 stay unassigned, so an intake that touched the extra row
                // would meet a missing cell.
                ws.setCell(responses, i + R * j, m);
            }
        }
        // With h = 2 a mask is 9 x 9 = 81 elements and a stamp 5 x 5 = 25. The small mask of 9 x 8
        // and the small stamp of 4 x 6 in the bad calls are measured against these.
        const int maskSide = 4 * h + 1, stampSide = 2 * h + 1;
        masks = ws.cell(O, O);
        for (int c = 0; c < O * O; ++c) {
            mxArray* m = ws.numeric(mxDOUBLE_CLASS, maskSide * maskSide + extra, 1);
            for (int e = 0; e < maskSide * maskSide + extra; ++e) {
                // Multiples of 3 give a zero, which is 6 of the 17 possible draws. Otherwise a
                // second draw gives a positive value from 0.125 to 2.125, so the masks mix zeros
                // with positive factors.
                dataOf<double>(m)[e] = (quarter(rng) % 3 == 0) ? 0.0 : (quarter(rng) + 5) / 8.0;
            }
            ws.setCell(masks, c, m);
        }
        stamps = ws.cell(1, O);
        for (int c = 0; c < O; ++c) {
            mxArray* m = ws.numeric(mxDOUBLE_CLASS, stampSide, stampSide);
            for (int e = 0; e < stampSide * stampSide; ++e) dataOf<double>(m)[e] = quarter(rng) / 3.0;
            ws.setCell(stamps, c, m);
        }
        std::vector<double> key(T + extra), weight(T + extra), offset(T + extra);
        for (int j = 0; j < T + extra; ++j) {
            // The first T keys are 0, 0.5, 1 and 1.5. The -7 after them would break the rule that
            // keys never decrease, so the valid call also shows that the check stops at T.
            key[j] = j < T ? 0.5 * j : -7.0;  // entries beyond T are never read
            weight[j] = quarter(rng);
            offset[j] = -quarter(rng);
        }
        common = ws.numeric(mxSINGLE_CLASS, X * Y + extra, 1);
        canvases = ws.cell(N, 1);
        // One column more than needed: 14 x 14 = 196 elements where 14 x 13 = 182 are required.
        for (int i = 0; i < N; ++i) ws.setCell(canvases, i, ws.numeric(mxSINGLE_CLASS, X, Y + 1));
        args = {ws.scalar(O),       ws.scalar(L),           ws.scalar(S),       ws.scalar(K),
                ws.scalar(R),       ws.scalar(N),           ws.scalar(X),       ws.scalar(Y),
                responses,          ws.scalar(h),           masks,              stamps,
                ws.scalar(T),       ws.doubles(weight),     ws.doubles(key),    ws.doubles(offset),
                elementVector(),    elementVector(),        elementVector(),    elementVector(),
                elementVector(),    common,                 canvases};
        // A value other than zero, so that clearing the canvases leaves a visible trace and
        // untouched spare elements can be recognised.
        for (float& v : data<float>(common)) v = 5.0f;
        for (int i = 0; i < N; ++i) {
            for (float& v : data<float>(mxGetCell(canvases, i))) v = 5.0f;
        }
    }
    // Makes a new array on each call, because the five vectors are written and may not share data.
    // The 42.0 marks entries that the kernel has not set.
    mxArray* elementVector() {
        mxArray* v = ws.numeric(mxDOUBLE_CLASS, K + extra, 1);
        for (int k = 0; k < K + extra; ++k) dataOf<double>(v)[k] = 42.0;
        return v;
    }
    // Gives an array's data begin and end, so the constructor can fill it with a range-based for
    // loop.
    template <class T>
    struct Span {
        T* first;
        size_t count;
        T* begin() const { return first; }
        T* end() const { return first + count; }
    };
    template <class T>
    static Span<T> data(const mxArray* a) {
        return {dataOf<T>(a), mxGetNumberOfElements(a)};
    }
};

// Takes the whole array with its spare elements, so comparing two copies also catches a write
// beyond the part in use.
template <class T>
std::vector<T> copyOf(const mxArray* a) {
    return std::vector<T>(dataOf<T>(a), dataOf<T>(a) + mxGetNumberOfElements(a));
}

// The direct kernel call supplies the expected result. Its copies must be taken before callMex,
// which changes the fixture's arrays in place; afterwards those arrays are compared with the
// copies.
TEST(JointPursuitAdapter, RunsTheKernelOnTheGatheredArraysAndLeavesOnlyThePointerTables) {
    JpArgs a;
    const int N = a.N, O = a.O, K = a.K;
    // The same call made directly, on copies, with the response grid numbered i + N*o.
    std::vector<std::vector<float>> responses(N * O), canvases(N);
    std::vector<std::vector<double>> masks(O * O), stamps(O);
    std::vector<float*> responsePointers(N * O), canvasPointers(N);
    std::vector<const double*> maskPointers(O * O), stampPointers(O);
    for (int i = 0; i < N; ++i) {
        for (int o = 0; o < O; ++o) {
            // The source is numbered with R rows and the copy with N. For i = 1 and o = 2 that is
            // cell 7 in the fixture and entry 5 here, the compact layout the kernel receives.
            responses[i + N * o] = copyOf<float>(mxGetCell(a.responses, i + a.R * o));
            responsePointers[i + N * o] = responses[i + N * o].data();
        }
        canvases[i] = copyOf<float>(mxGetCell(a.canvases, i));
        canvasPointers[i] = canvases[i].data();
    }
    for (int c = 0; c < O * O; ++c) {
        masks[c] = copyOf<double>(mxGetCell(a.masks, c));
        maskPointers[c] = masks[c].data();
    }
    for (int o = 0; o < O; ++o) {
        stamps[o] = copyOf<double>(mxGetCell(a.stamps, o));
        stampPointers[o] = stamps[o].data();
    }
    std::vector<float> common = copyOf<float>(a.common);
    std::vector<std::vector<double>> elements(5);
    for (int v = 0; v < 5; ++v) elements[v] = copyOf<double>(a.args[A_EO + v]);
    JointPursuitCall call = {};
    call.orientationCount = O;
    call.positionShiftLimit = a.L;
    call.orientationShiftLimit = a.S;
    call.elementCount = K;
    call.imageCount = N;
    call.extentX = a.X;
    call.extentY = a.Y;
    call.stampHalfSize = a.h;
    call.calibrationLength = a.T;
    // The second value is the number of rows in the pointer table, so it must match the numbering
    // used above: N for the responses and O for the masks.
    call.responseMaps = {responsePointers.data(), N};
    call.overlapMasks = {maskPointers.data(), O};
    call.stamps = stampPointers.data();
    // The calibration arrays are not copied; both calls work from the fixture's own data.
    call.calibrationWeight = dataOf<double>(a.args[A_WEIGHT]);
    call.calibrationKey = dataOf<double>(a.args[A_KEY]);
    call.calibrationOffset = dataOf<double>(a.args[A_OFFSET]);
    call.elementOrientation = elements[0].data();
    call.elementX = elements[1].data();
    call.elementY = elements[2].data();
    call.elementWeight = elements[3].data();
    call.elementOffset = elements[4].data();
    call.commonCanvas = common.data();
    call.canvases = canvasPointers.data();
    jointPursuit(call);

    std::vector<const mxArray*> args = a.args;
    args.push_back(a.ws.scalar(99));  // an extra trailing argument is ignored
    const ownhost::CallReport report = ownhost::callMex(0, args);
    // The four pointer tables, in intake order; every scratch table was released.
    EXPECT_EQ(report.leftoverBytes,
              (std::vector<size_t>{N * O * sizeof(void*), O * O * sizeof(void*), O * sizeof(void*), N * sizeof(void*)}));

    // Compares bytes, so the two runs must agree to the last bit, and 0.0 would differ from -0.0.
    // The size check comes first because memcmp reads as many elements as got has. A failed ASSERT
    // leaves only this lambda, and the other arrays are still compared.
    auto same = [](const auto& got, const auto& want, const char* what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof got[0]), 0) << what;
    };
    for (int i = 0; i < N; ++i) {
        for (int o = 0; o < O; ++o) same(copyOf<float>(mxGetCell(a.responses, i + a.R * o)), responses[i + N * o], "responses");
        same(copyOf<float>(mxGetCell(a.canvases, i)), canvases[i], "canvas");
    }
    same(copyOf<float>(a.common), common, "common canvas");
    for (int v = 0; v < 5; ++v) same(copyOf<double>(a.args[A_EO + v]), elements[v], "element vector");
    // Sanity of the fixture: elements were placed, canvases cleared and drawn, the extras kept.
    EXPECT_NE(elements[0][0], 42.0);
    EXPECT_EQ(elements[0][K], 42.0);
    // Element 182 is the first spare one of the 14 x 13 canvas.
    EXPECT_EQ(common[a.X * a.Y], 5.0f);
    EXPECT_EQ(common[0], 0.0f);
}

TEST(JointPursuitAdapter, BadCallsRaiseBeforeWritingAnything) {
    // The index and value are captured by copy, since the change is applied long after this
    // function has returned.
    auto set = [](int index, double value) { return [=](JpArgs& a) { a.args[index] = a.ws.scalar(value); }; };
    // The grid is given as a pointer to member because the cases are written before the JpArgs
    // they alter exists. For the same reason the replacement comes from a function that receives
    // that object. Cells count from 0 here and from 1 in messages, so cell 3 is reported as cell
    // 4.
    auto setCell = [](mxArray* JpArgs::*grid, int cell, std::function<mxArray*(JpArgs&)> make) {
        return [=](JpArgs& a) { a.ws.setCell(a.*grid, cell, make(a)); };
    };
    const std::string id = "joint_pursuit:";
    const std::vector<BadCall<JpArgs>> cases = {
        {"S above O", set(A_S, 4), id + "outOfRange", "argument 3 (orientationShiftLimit)"},
        {"responseRows below N", set(A_R, 1), id + "outOfRange", "argument 5 (responseRows)"},
        {"empty interior along x", set(A_X, 2 * 1 + 2 * 2 + 2), id + "outOfRange", "argument 7 (extentX)"},
        {"empty interior along y", set(A_Y, 8), id + "outOfRange", "argument 8 (extentY)"},
        {"interior formed in 64 bits", set(A_H, 2e9), id + "outOfRange", "argument 7 (extentX)"},
        {"neighbourhood too large",
         [](JpArgs& a) {
             // S equal to O is allowed, and extents of 80010 leave an interior beside shifts of
             // 40000, so the range rules hold and only the size of the neighbourhood is left to
             // refuse. The arrays keep their old, far smaller sizes, so the refusal must come
             // before they are measured.
             a.args[A_O] = a.args[A_S] = a.args[A_L] = a.ws.scalar(40000);
             a.args[A_X] = a.args[A_Y] = a.ws.scalar(80010);
         },
         id + "tooLarge", "argument 2 (positionShiftLimit)"},
        {"maps too large", [](JpArgs& a) { a.args[A_X] = a.args[A_Y] = a.ws.scalar(50000); }, id + "tooLarge",
         "argument 7 (extentX)"},
        {"too many pooled maps", [](JpArgs& a) { a.args[A_N] = a.args[A_R] = a.ws.scalar(1 << 30); }, id + "tooLarge",
         "argument 6 (imageCount)"},
        {"scratch bytes too many",
         [](JpArgs& a) {
             // A map of 2^15 x 2^15 has 2^30 elements and there are 3 * 2^28 response maps. Both
             // numbers fit in 32 bits, so it is the memory they need together that is refused. R
             // rises with N to keep the rule that it is not below N.
             a.args[A_N] = a.args[A_R] = a.ws.scalar(1 << 28);
             a.args[A_X] = a.args[A_Y] = a.ws.scalar(1 << 15);
         },
         id + "tooLarge", "argument 6 (imageCount)"},
        {"too many masks", [](JpArgs& a) { a.args[A_O] = a.ws.scalar(50000); }, id + "tooLarge",
         "argument 1 (orientationCount)"},
        {"responses one cell short", [](JpArgs& a) { a.args[A_RESPONSES] = a.ws.cell(3 * 2 + 1, 1); },
         id + "tooSmall", "argument 9 (responseMaps)"},
        {"small response map", setCell(&JpArgs::responses, 3, [](JpArgs& a) { return a.ws.numeric(mxSINGLE_CLASS, 14 * 13 - 1, 1); }),
         id + "tooSmall", "cell 4"},
        {"masks one cell short", [](JpArgs& a) { a.args[A_MASKS] = a.ws.cell(8, 1); }, id + "tooSmall",
         "argument 11 (overlapMasks)"},
        {"small mask", setCell(&JpArgs::masks, 8, [](JpArgs& a) { return a.ws.numeric(mxDOUBLE_CLASS, 9, 8); }),
         id + "tooSmall", "cell 9"},
        {"small stamp", setCell(&JpArgs::stamps, 2, [](JpArgs& a) { return a.ws.numeric(mxDOUBLE_CLASS, 4, 6); }),
         id + "tooSmall", "argument 12 (stamps), cell 3"},
        {"short weights", [](JpArgs& a) { a.args[A_WEIGHT] = a.ws.doubles({1, 2, 3}); }, id + "tooSmall",
         "argument 14 (calibrationWeight)"},
        {"decreasing key", [](JpArgs& a) { a.args[A_KEY] = a.ws.doubles({0, 1, 0.5, 2}); }, id + "outOfRange",
         "argument 15 (calibrationKey) must never decrease, but entry 3"},
        {"NaN key", [](JpArgs& a) { a.args[A_KEY] = a.ws.doubles({0, NAN, 1, 2}); }, id + "outOfRange", "entry 2 is NaN"},
        {"short element vector", [](JpArgs& a) { a.args[A_EOFF] = a.ws.doubles({0, 0, 0}); }, id + "tooSmall",
         "argument 21 (elementOffset)"},
        {"small common canvas", [](JpArgs& a) { a.args[A_COMMON] = a.ws.numeric(mxSINGLE_CLASS, 14, 12); },
         id + "tooSmall", "argument 22 (commonCanvas)"},
        {"one canvas short", [](JpArgs& a) { a.args[A_CANVASES] = a.ws.cell(1, 1); }, id + "tooSmall",
         "argument 23 (canvases)"},
        {"small canvas", setCell(&JpArgs::canvases, 1, [](JpArgs& a) { return a.ws.numeric(mxSINGLE_CLASS, 13, 14 - 1); }),
         id + "tooSmall", "argument 23 (canvases), cell 2"},
        {"canvas shares a response map",
         setCell(&JpArgs::canvases, 0, [](JpArgs& a) { return a.ws.sharedCopy(mxGetCell(a.responses, 0)); }),
         id + "sharedData", "shares its data with"},
        {"element vectors share", [](JpArgs& a) { a.args[A_EY] = a.ws.sharedCopy(a.args[A_EX]); }, id + "sharedData",
         "argument 18 (elementX)"},
        {"element vector shares the weights", [](JpArgs& a) { a.args[A_EW] = a.ws.sharedCopy(a.args[A_WEIGHT]); },
         id + "sharedData", "calibrationWeight"},
        {"common canvas shares a canvas", [](JpArgs& a) { a.args[A_COMMON] = a.ws.sharedCopy(mxGetCell(a.canvases, 1)); },
         id + "sharedData", "commonCanvas"},
        {"one-element vector shares a scalar",
         [](JpArgs& a) {
             // With K = 1 a vector of one element is long enough. Its value 3 is also a valid row
             // count, so the shared data is the only thing wrong with the call.
             a.args[A_K] = a.ws.scalar(1);
             a.args[A_EX] = a.ws.doubles({3});
             a.args[A_R] = a.ws.sharedCopy(a.args[A_EX]);
         },
         id + "sharedData", "argument 5 (responseRows)"},
        {"sparse mask", [](JpArgs& a) { const_cast<mxArray*>(mxGetCell(a.masks, 2))->sparse = true; }, id + "wrongClass",
         "cell 3"},
    };
    // Passes a function that builds a valid call instead of one object, because the cases alter
    // arguments, cells and flags in place and would otherwise affect each other.
    expectBadCalls(cases, [] { return JpArgs(); });
}

}  // namespace
