// The joint pursuit kernel on small hand-made calls: calibration lookup, the
// interior and its scratch tables, selection ties, images and elements whose
// pooled responses are not positive, and the pass that finds no total.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "fast_test_support.h"
#include "host/own/own_host.h"
#include "pursuit/joint_pursuit.h"

namespace {

// The tests call interpolateCalibration and poolInterior directly and drive jointPursuit through
// the Call fixture, whose vectors own the inputs and outputs the call record points to. A test
// sizes a Call, edits single responses, calls run() and then reads back elements, canvases and
// responses. The kernel changes responses in place, so tests that check inhibition copy them
// first. Tests of scratch memory compare the host's live block count before and after.
uint32_t bitsOf(float v) {
    uint32_t b;
    // Copying the bytes is the defined way to read a float's bits. Comparing bits with 0 accepts
    // only +0, while == would also accept -0.
    std::memcpy(&b, &v, 4);
    return b;
}

// One table, given as three columns of equal length, with the mean to look up. The expected
// results are doubles because they are compared exactly.
struct CalibrationCase {
    const char* what;
    std::vector<double> key, weight, offset;
    float mean;
    double wantWeight, wantOffset;
};

TEST(InterpolateCalibration, Cases) {
    const std::vector<CalibrationCase> cases = {
        {"between rows 1 and 2", {0, 1, 2}, {0, 10, 20}, {5, -5, 1}, 1.5f, 15.0, -2.0},
        {"between rows 0 and 1", {0, 1, 2}, {0, 10, 20}, {5, -5, 1}, 0.25f, 2.5, 2.5},
        {"at the last key", {0, 1, 2}, {0, 10, 20}, {5, -5, 1}, 2.0f, 20.0, 1.0},
        {"above the last key", {0, 1, 2}, {0, 10, 20}, {5, -5, 1}, 7.0f, 20.0, 1.0},
        {"at an inner key", {0, 1, 2}, {0, 10, 20}, {5, -5, 1}, 1.0f, 10.0, -5.0},
        {"at the first key", {0, 1, 2}, {0, 10, 20}, {5, -5, 1}, 0.0f, 0.0, 5.0},
        {"one row, above", {3}, {4}, {-1}, 10.0f, 4.0, -1.0},
        {"one row, below", {3}, {4}, {-1}, -2.0f, 4.0, -1.0},
        {"repeated key: the highest row holding it", {0, 1, 1, 2}, {0, 10, 30, 40}, {0, 1, 3, 4}, 1.0f, 30.0, 3.0},
        {"after a repeated key", {0, 1, 1, 2}, {0, 10, 30, 40}, {0, 1, 3, 4}, 1.5f, 35.0, 3.5},
        {"before a repeated key", {0, 1, 1, 2}, {0, 10, 30, 40}, {0, 1, 3, 4}, 0.5f, 5.0, 0.5},
        {"repeated last key", {0, 2, 2}, {1, 2, 3}, {0, 0, 9}, 2.0f, 3.0, 9.0},
        {"below the first key: row 0", {1, 2}, {5, 6}, {-7, 8}, 0.5f, 5.0, -7.0},
        {"far below the first key", {1, 2}, {5, 6}, {-7, 8}, -1e10f, 5.0, -7.0},
        {"below a repeated first key", {1, 1, 2}, {5, 6, 7}, {0, 0, 0}, 0.5f, 5.0, 0.0},
        // The fraction 1/3 is rounded to single (0.3333333432674408) before use.
        {"fraction rounded to single", {0, 3}, {0, 3}, {0, 0}, 1.0f, 1.0000000298023224, 0.0},
        // The mean is the single 0.1f widened, not the double 0.1.
        {"mean widened from single", {0, 1}, {0, 1}, {0, 0}, 0.1f, 0.10000000149011612, 0.0},
    };
    for (const CalibrationCase& c : cases) {
        SCOPED_TRACE(c.what);
        JointPursuitCall call = {};
        call.calibrationLength = static_cast<int32_t>(c.key.size());
        // The record only borrows these columns, so c must outlive the lookup.
        call.calibrationKey = c.key.data();
        call.calibrationWeight = c.weight.data();
        call.calibrationOffset = c.offset.data();
        // For the first case, mean 1.5 lies halfway between keys 1 and 2, so the weight is 10 +
        // 0.5 * 10 = 15 and the offset -5 + 0.5 * 6 = -2.
        const CalibrationValue v = interpolateCalibration(call, c.mean);
        // Exact equality is needed: the single-precision cases differ from plain double arithmetic
        // only around the eighth digit, which a tolerance could hide.
        EXPECT_EQ(v.weight, c.wantWeight);
        EXPECT_EQ(v.offset, c.wantOffset);
    }
}

// A whole call over vectors: N images of O maps X x Y, masks of one factor,
// stamps of ones, a calibration table with key 0 and weight 1 .. , canvases
// that start at 5 (so that clearing shows).
struct Call {
    int N, O, X, Y, K, h;
    std::vector<std::vector<float>> responses;  // entry i + N * o
    // O * O masks, each (4h + 1) squared, which leaves room for displacements of -2h to 2h on both
    // axes. A stamp is (2h + 1) squared.
    std::vector<std::vector<double>> masks;
    std::vector<std::vector<double>> stamps;
    // Two rows, matching the calibrationLength of 2 set in the constructor; a test that changes
    // the row count must change both. A mean below 0 takes row 0, weight 1 and offset -1.
    std::vector<double> key = {0.0, 100.0}, weight = {1.0, 2.0}, offset = {-1.0, -2.0};
    // Outputs, one entry per element. They start at 42 so that an entry the kernel fails to write
    // shows up.
    std::vector<double> elementO, elementX, elementY, elementW, elementOff;
    std::vector<float> common;
    std::vector<std::vector<float>> canvases;
    std::vector<float*> responsePointers, canvasPointers;
    std::vector<const double*> maskPointers, stampPointers;
    JointPursuitCall call = {};

    // Sets only the sizes in the record. The pointers wait for run(), so the record must not be
    // passed to a kernel function before that.
    Call(int n, int o, int x, int y, int l, int s, int halfSize, int k, float response, double factor)
        : N(n), O(o), X(x), Y(y), K(k), h(halfSize), responses(n * o, std::vector<float>(x * y, response)),
          masks(o * o, std::vector<double>((4 * halfSize + 1) * (4 * halfSize + 1), factor)),
          stamps(o, std::vector<double>((2 * halfSize + 1) * (2 * halfSize + 1), 1.0)), elementO(k, 42.0),
          elementX(k, 42.0), elementY(k, 42.0), elementW(k, 42.0), elementOff(k, 42.0), common(x * y, 5.0f),
          canvases(n, std::vector<float>(x * y, 5.0f)) {
        call.orientationCount = o;
        call.positionShiftLimit = l;
        call.orientationShiftLimit = s;
        call.elementCount = k;
        call.imageCount = n;
        call.extentX = x;
        call.extentY = y;
        call.stampHalfSize = halfSize;
        call.calibrationLength = 2;
    }
    void run() {
        // The lists are rebuilt from empty, since a second run() would otherwise append to them
        // and the fresh pointers would sit past the entries being read.
        responsePointers.clear();
        canvasPointers.clear();
        maskPointers.clear();
        stampPointers.clear();
        for (auto& m : responses) responsePointers.push_back(m.data());
        for (auto& m : canvases) canvasPointers.push_back(m.data());
        for (auto& m : masks) maskPointers.push_back(m.data());
        for (auto& m : stamps) stampPointers.push_back(m.data());
        // N goes with the pointers because the maps are ordered i + N * o: all images of
        // orientation 0 first, then those of orientation 1.
        call.responseMaps = {responsePointers.data(), N};
        call.overlapMasks = {maskPointers.data(), O};
        call.stamps = stampPointers.data();
        call.calibrationKey = key.data();
        call.calibrationWeight = weight.data();
        call.calibrationOffset = offset.data();
        call.elementOrientation = elementO.data();
        call.elementX = elementX.data();
        call.elementY = elementY.data();
        call.elementWeight = elementW.data();
        call.elementOffset = elementOff.data();
        call.commonCanvas = common.data();
        call.canvases = canvasPointers.data();
        jointPursuit(call);
    }
    // Positions count from 1 and x runs fastest: with X = 8, (6, 2) is entry 5 + 8 * 1 = 13.
    float& response(int i, int o, int x, int y) { return responses[i + N * o][(x - 1) + X * (y - 1)]; }
    float canvas(int i, int x, int y) const { return canvases[i][(x - 1) + X * (y - 1)]; }
    // The order is orientation, x, y, weight, offset; tests pick entries by index.
    std::vector<double> element(int k) const { return {elementO[k], elementX[k], elementY[k], elementW[k], elementOff[k]}; }
};

struct InteriorCase {
    int L, h, X, Y;
    int xStart, xEnd, yStart, yEnd;
};

// The expected bounds follow start = L + h + 2 and end = extent - L - h - 1. For L = 2, h = 3 and
// X = 20 that gives 7 to 14.
TEST(PoolInterior, InteriorBoundsAndScratchTables) {
    const std::vector<InteriorCase> cases = {
        {2, 3, 20, 20, 7, 14, 7, 14},
        {2, 3, 13, 15, 7, 7, 7, 9},  // X = 2L + 2h + 3: a single column
        {0, 0, 3, 5, 2, 2, 2, 4},
        {1, 0, 6, 5, 3, 4, 3, 3},
    };
    for (const InteriorCase& c : cases) {
        const SimdTarget target = fasttest::targetUnderTest();
        SCOPED_TRACE(testing::Message() << "L=" << c.L << " h=" << c.h << " X=" << c.X << " Y=" << c.Y << " on "
                                        << simdTargetName(target));
        const int N = 2, O = 3;
        // Mask factor 1 matters: the run places one element, yet the responses must still be 1
        // when they are pooled again below.
        Call f(N, O, c.X, c.Y, c.L, 1, c.h, 1, 1.0f, 1.0);
        f.run();  // sets the pointers; the scratch tables are released again
        // Counted after the run, so the difference covers only the tables built next.
        const size_t before = ownhost::liveBlockCount();
        // Pooling reads the neighbour table, so it has to be built first.
        f.call.neighbourTable = buildNeighbourTable(O, c.L, 1);
        poolInterior(f.call, target);
        // With N = 2 and O = 3 this is 12 + 4 + 14 = 30 new blocks. The count is exact, so a
        // change in how the tables are allocated must change this sum too.
        EXPECT_EQ(ownhost::liveBlockCount(), before + 3 * (O + 1) + (O + 1) + 2 * (N * O + 1));
        EXPECT_EQ(f.call.xStart, c.xStart);
        EXPECT_EQ(f.call.xEnd, c.xEnd);
        EXPECT_EQ(f.call.yStart, c.yStart);
        EXPECT_EQ(f.call.yEnd, c.yEnd);
        // Constant responses of 1: pooled 1 and total N inside, 0 outside.
        for (int o = 0; o < O; ++o) {
            for (int x = 1; x <= c.X; ++x) {
                for (int y = 1; y <= c.Y; ++y) {
                    const bool inside = x >= c.xStart && x <= c.xEnd && y >= c.yStart && y <= c.yEnd;
                    const int64_t at = (x - 1) + c.X * (y - 1);
                    EXPECT_EQ(f.call.pooledTotals[o][at], inside ? 2.0f : 0.0f) << x << "," << y;
                    for (int i = 0; i < N; ++i) {
                        EXPECT_EQ(f.call.pooledMaps[i + N * o][at], inside ? 1.0f : 0.0f);
                        // Equal responses must leave winner 0, which is also the value outside the
                        // interior.
                        EXPECT_EQ(f.call.winnerMaps[i + N * o][at], 0);
                    }
                }
            }
        }
        // The test called the steps itself, so it must release both sets of tables for the count
        // to return to its start.
        releasePooling(f.call);
        releaseNeighbourTable(f.call.neighbourTable);
        EXPECT_EQ(ownhost::liveBlockCount(), before);
    }
}

struct TieCase {
    const char* what;
    std::vector<std::vector<int>> peaks;  // {o, x, y}, each of value 2 on a background of 1
    std::vector<double> want;             // {o, x, y}
};

TEST(PursueElements, TiesGoToTheSmallestXThenYThenOrientation) {
    const std::vector<TieCase> cases = {
        {"all equal: the first interior position, orientation 0", {}, {0, 2, 2}},
        {"smaller x wins over smaller y", {{0, 6, 2}, {0, 5, 7}}, {0, 5, 7}},
        {"smaller y at equal x", {{1, 4, 6}, {0, 4, 3}}, {0, 4, 3}},
        {"smaller orientation at one position", {{2, 3, 3}, {1, 3, 3}}, {1, 3, 3}},
        {"position before orientation", {{0, 5, 5}, {2, 5, 4}}, {2, 5, 4}},
    };
    for (const TieCase& c : cases) {
        SCOPED_TRACE(c.what);
        // With both shift limits and the half size at 0, pooling cannot spread a peak, and one
        // image makes the total equal to its response. The interior of an 8 x 8 map is 2 to 7,
        // which holds all the peaks used.
        Call f(1, 3, 8, 8, 0, 0, 0, 1, 1.0f, 1.0);
        // Scan order differs from storage order: (6, 2) is entry 13 and (5, 7) entry 52, yet (5,
        // 7) must win for its smaller x.
        for (const auto& p : c.peaks) f.response(0, p[0], p[1], p[2]) = 2.0f;
        f.run();
        const std::vector<double> e = f.element(0);
        EXPECT_EQ(std::vector<double>(e.begin(), e.begin() + 3), c.want);
    }
}

TEST(PursueElements, AnImageWithoutAPositiveResponseIsLeftAlone) {
    // Image 1 is negative everywhere: its pooled responses never exceed 0, so
    // it receives no stamp and no inhibition from any element.
    Call f(2, 2, 12, 12, 1, 1, 1, 3, 1.0f, 0.0);
    for (int o = 0; o < 2; ++o) {
        for (int x = 1; x <= 12; ++x) {
            for (int y = 1; y <= 12; ++y) {
                // Image 0 gets values from 3 to 7 and image 1 from -3 to -1, so no shift can find
                // a positive response in image 1.
                f.response(0, o, x, y) = static_cast<float>(3 + (x * 7 + y * 3 + o) % 5);
                f.response(1, o, x, y) = -1.0f - static_cast<float>((x + y) % 3);
            }
        }
    }
    const std::vector<std::vector<float>> before = f.responses;
    f.run();
    // Entries 1 and 3 are image 1 at orientations 0 and 1, by i + 2 * o.
    EXPECT_EQ(f.responses[1], before[1]);
    EXPECT_EQ(f.responses[3], before[3]);
    // Orientation 0 changes whichever orientation is selected, because the masks of all
    // orientation pairs hold factor 0.
    EXPECT_NE(f.responses[0], before[0]);
    for (float v : f.canvases[1]) EXPECT_EQ(bitsOf(v), 0u);
    // Image 0 shows every element (stamps of ones, intensity sqrt(u) > 0).
    for (int k = 0; k < 3; ++k) EXPECT_GT(f.canvas(0, static_cast<int>(f.elementX[k]), static_cast<int>(f.elementY[k])), 0.0f);
}

TEST(PursueElements, AnElementNonPositiveInEveryImageIsSelectedAgain) {
    // The interior is 4 to 6 on both axes. An orientation shift limit of 0 keeps orientation 0
    // from reaching the raised responses of orientation 1.
    Call f(2, 2, 9, 9, 1, 0, 1, 4, -1.0f, 0.0);
    f.response(0, 1, 5, 4) = -0.5f;
    f.response(1, 1, 5, 4) = -0.25f;
    const std::vector<std::vector<float>> before = f.responses;
    f.run();
    // The total -0.75 at (5, 4) and the neighbours that reach it along orientation 1;
    // the first in scan order is the smallest x, then y.
    const std::vector<double> first = f.element(0);
    EXPECT_EQ(first[0], 1.0);
    // Without inhibition the totals stay as they were, so each later pass must find the same
    // maximum.
    for (int k = 1; k < 4; ++k) EXPECT_EQ(f.element(k), first) << "pass " << k;
    // Mean -0.375 lies below key 0: row 0. Nothing is drawn; nothing is inhibited.
    EXPECT_EQ(first[3], 1.0);
    EXPECT_EQ(first[4], -1.0);
    EXPECT_EQ(f.responses, before);
    for (float v : f.common) EXPECT_EQ(bitsOf(v), 0u);
    for (const auto& c : f.canvases) {
        for (float v : c) EXPECT_EQ(bitsOf(v), 0u);
    }
}

TEST(PursueElements, APassWithoutAnyTotalAboveTheStartPlacesTheFirstInteriorPosition) {
    // NaN responses pool to -1e10, and no total exceeds -1e10.
    Call f(1, 2, 7, 8, 1, 1, 0, 2, std::numeric_limits<float>::quiet_NaN(), 0.0);
    f.run();
    // The expected weight 1 and offset -1 are row 0, since a mean of -1e10 lies below key 0.
    for (int k = 0; k < 2; ++k) EXPECT_EQ(f.element(k), (std::vector<double>{0, 3, 3, 1, -1})) << "pass " << k;
    for (float v : f.common) EXPECT_EQ(bitsOf(v), 0u);
    for (float v : f.canvases[0]) EXPECT_EQ(bitsOf(v), 0u);
}

TEST(JointPursuit, ReleasesEveryScratchTable) {
    const size_t before = ownhost::liveBlockCount();
    Call f(3, 4, 14, 13, 2, 1, 1, 5, 0.0f, 0.5);
    for (size_t m = 0; m < f.responses.size(); ++m) {
        // Values run from 0 to 10 and differ between maps, so together with factor 0.5 the five
        // passes do real selection and inhibition before the count is checked.
        for (size_t c = 0; c < f.responses[m].size(); ++c) f.responses[m][c] = static_cast<float>((m * 31 + c * 17) % 11);
    }
    f.run();
    // f is still alive here, so the equality covers what jointPursuit took and gave back, not the
    // fixture's own vectors.
    EXPECT_EQ(ownhost::liveBlockCount(), before);
}

}  // namespace
