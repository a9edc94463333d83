// Inhibition of one image around an element and the refresh of the pooled
// values, winners and totals that it removes, on hand-made fixtures, on the
// target under test (fasttest::targetUnderTest, the plain loops included).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "fast_test_support.h"
#include "host/own/own_host.h"
#include "pursuit/inhibit_and_repool.h"
#include "pursuit/joint_pursuit.h"
#include "elements/local_max_search.h"

namespace {

uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// N images of O response maps of X x Y, O x O masks of half-size 2h, pooled
// over the interior by poolInterior.
struct Fixture {
    int N, O, X, Y, h;
    std::vector<std::vector<float>> responses;  // entry i + N * o
    std::vector<std::vector<double>> masks;     // entry a + O * b
    std::vector<float*> responsePointers;
    std::vector<const double*> maskPointers;
    JointPursuitCall call = {};

    SimdTarget target = SimdTarget::Plain;

    Fixture(int n, int o, int x, int y, int l, int s, int halfSize, float response = 0.0f, double factor = 1.0)
        : N(n), O(o), X(x), Y(y), h(halfSize), responses(n * o, std::vector<float>(x * y, response)),
          masks(o * o, std::vector<double>((4 * halfSize + 1) * (4 * halfSize + 1), factor)) {
        for (auto& m : responses) responsePointers.push_back(m.data());
        for (auto& m : masks) maskPointers.push_back(m.data());
        call.orientationCount = o;
        call.positionShiftLimit = l;
        call.orientationShiftLimit = s;
        call.imageCount = n;
        call.extentX = x;
        call.extentY = y;
        call.stampHalfSize = halfSize;
        call.responseMaps = {responsePointers.data(), n};
        call.overlapMasks = {maskPointers.data(), o};
    }
    ~Fixture() {
        if (call.pooledMaps != nullptr) releasePooling(call);
        if (call.neighbourTable.deltaX != nullptr) releaseNeighbourTable(call.neighbourTable);
    }
    void pool() {
        call.neighbourTable = buildNeighbourTable(O, call.positionShiftLimit, call.orientationShiftLimit);
        poolInterior(call, target);
    }
    int64_t at(int x, int y) const { return (x - 1) + static_cast<int64_t>(X) * (y - 1); }
    float& response(int i, int o, int x, int y) { return responses[i + N * o][at(x, y)]; }
    double& mask(int a, int b, int dx, int dy) { return masks[a + O * b][(dx + 2 * h) + (4 * h + 1) * (dy + 2 * h)]; }
    float pooled(int i, int o, int x, int y) const { return call.pooledMaps[i + N * o][at(x, y)]; }
    int32_t winner(int i, int o, int x, int y) const { return call.winnerMaps[i + N * o][at(x, y)]; }
    float total(int o, int x, int y) const { return call.pooledTotals[o][at(x, y)]; }
    bool interior(int x, int y) const {
        return x >= call.xStart && x <= call.xEnd && y >= call.yStart && y <= call.yEnd;
    }

    // Every map's bits, in a fixed order: responses, pooled, winners, totals.
    std::vector<uint32_t> state() const {
        std::vector<uint32_t> s;
        const int64_t cells = static_cast<int64_t>(X) * Y;
        for (const auto& m : responses) {
            for (float v : m) s.push_back(bitsOf(v));
        }
        for (int k = 0; k < N * O; ++k) {
            for (int64_t c = 0; c < cells; ++c) s.push_back(bitsOf(call.pooledMaps[k][c]));
            for (int64_t c = 0; c < cells; ++c) s.push_back(static_cast<uint32_t>(call.winnerMaps[k][c]));
        }
        for (int o = 0; o < O; ++o) {
            for (int64_t c = 0; c < cells; ++c) s.push_back(bitsOf(call.pooledTotals[o][c]));
        }
        return s;
    }
};

// Quarter steps from -1 to 3: sums over two images stay exact in single.
void fillQuarterSteps(Fixture& f, uint32_t seed) {
    for (auto& m : f.responses) {
        for (float& v : m) {
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<float>((seed >> 10) % 17) / 4.0f - 1.0f;
        }
    }
}

// Every step on the target under test.
class InhibitAndRepool : public testing::Test {
protected:
    SimdTarget target() const { return fasttest::targetUnderTest(); }
};

TEST_F(InhibitAndRepool, MasksOfOnesChangeNothing) {
    Fixture f(2, 3, 16, 14, 1, 1, 2, 0.0f, 1.0);
    f.target = target();
    fillQuarterSteps(f, 3);
    f.response(1, 2, 8, 7) = std::numeric_limits<float>::quiet_NaN();
    f.response(1, 0, 9, 7) = -0.0f;
    f.response(1, 1, 7, 8) = 1e-40f;  // subnormal: the round trip through double keeps it
    f.pool();
    const std::vector<uint32_t> before = f.state();
    inhibitAndRepool(f.call, f.target, 1, 2, 8, 7);
    EXPECT_EQ(f.state(), before);
}

TEST_F(InhibitAndRepool, MasksOfZerosRemoveTheWindowAndRefreshWhatItFed) {
    struct Place {
        const char* what;
        int x0, y0;
    };
    const std::vector<Place> places = {
        {"centre", 9, 8}, {"corner (1, 1)", 1, 1}, {"far corner", 18, 16}, {"outside the map", -20, 3}};
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        Fixture f(2, 3, 18, 16, 2, 1, 1, 0.0f, 0.0);
        f.target = target();
        fillQuarterSteps(f, 11);
        f.pool();
        std::vector<std::vector<float>> responsesBefore = f.responses;
        std::vector<int32_t> winnersBefore;
        for (int o = 0; o < 3; ++o) {
            for (int x = 1; x <= 18; ++x) {
                for (int y = 1; y <= 16; ++y) winnersBefore.push_back(f.winner(1, o, x, y));
            }
        }
        const std::vector<uint32_t> all = f.state();
        inhibitAndRepool(f.call, f.target, 1, 1, p.x0, p.y0);

        const NeighbourTable& t = f.call.neighbourTable;
        size_t k = 0;
        for (int o = 0; o < 3; ++o) {
            for (int x = 1; x <= 18; ++x) {
                for (int y = 1; y <= 16; ++y, ++k) {
                    // Image 0 is untouched; image 1 loses its responses in the window.
                    EXPECT_EQ(bitsOf(f.response(0, o, x, y)), bitsOf(responsesBefore[0 + 2 * o][f.at(x, y)]));
                    const float old = responsesBefore[1 + 2 * o][f.at(x, y)];
                    const bool inWindow = std::abs(x - p.x0) <= 2 && std::abs(y - p.y0) <= 2;
                    const float want = inWindow ? (std::signbit(old) ? -0.0f : 0.0f) : old;
                    EXPECT_EQ(bitsOf(f.response(1, o, x, y)), bitsOf(want)) << o << ": " << x << "," << y;
                    if (!f.interior(x, y)) {
                        EXPECT_EQ(bitsOf(f.pooled(1, o, x, y)), 0u);
                        EXPECT_EQ(f.winner(1, o, x, y), 0);
                        EXPECT_EQ(bitsOf(f.total(o, x, y)), 0u);
                        continue;
                    }
                    // A position is searched again exactly when its old winner read the window.
                    const int32_t w = winnersBefore[k];
                    const bool fed = std::abs(x + t.deltaX[o][w] - p.x0) <= 2 && std::abs(y + t.deltaY[o][w] - p.y0) <= 2;
                    if (fed) {
                        const SearchResult fresh = localMaxSearch(t, {f.call.responseMaps.maps, 2}, 18, 16, 1, o, x, y);
                        EXPECT_EQ(f.pooled(1, o, x, y), fresh.value);
                        EXPECT_EQ(f.winner(1, o, x, y), fresh.winner);
                    } else {
                        EXPECT_EQ(f.winner(1, o, x, y), w);
                    }
                    // Quarter steps: the corrected total is the exact sum over the images.
                    EXPECT_EQ(f.total(o, x, y), f.pooled(0, o, x, y) + f.pooled(1, o, x, y));
                }
            }
        }
        if (p.x0 < -10) {
            EXPECT_EQ(f.state(), all) << "a window outside the map changes nothing";
        }
    }
}

// An element at (9, 8) with h = 1 and L = 1: the inhibition window reaches
// x = 7, the refresh window x = 6. Position (6, 8) of orientation 0 (steps
// along x) wins with its step +1 onto (7, 8), the window's edge; position
// (9, 5) of orientation 1 (steps along y) wins with its step +1 onto (9, 6).
TEST_F(InhibitAndRepool, RefreshAtTheEdgeOfTheWindow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double factor;  // of the mask at the window's edge, where both winners lie
        bool refreshed;
    };
    const std::vector<Case> cases = {
        {"factor 0", 0.0, true}, {"factor -0", -0.0, true}, {"factor 0.5", 0.5, false}, {"factor NaN", nan, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(1, 2, 15, 15, 1, 0, 1, 0.0f, 1.0);
        f.target = target();
        f.response(0, 0, 5, 8) = 2.0f;
        f.response(0, 0, 6, 8) = 1.0f;
        f.response(0, 0, 7, 8) = 8.0f;
        f.response(0, 1, 9, 4) = 3.0f;
        f.response(0, 1, 9, 6) = 6.0f;
        f.mask(0, 0, -2, 0) = c.factor;
        f.mask(0, 1, 0, -2) = c.factor;
        f.pool();
        ASSERT_EQ(f.call.xStart, 4);
        ASSERT_EQ(f.pooled(0, 0, 6, 8), 8.0f);
        ASSERT_EQ(f.winner(0, 0, 6, 8), 2);
        ASSERT_EQ(f.pooled(0, 1, 9, 5), 6.0f);
        ASSERT_EQ(f.winner(0, 1, 9, 5), 2);
        inhibitAndRepool(f.call, f.target, 0, 0, 9, 8);
        if (c.refreshed) {
            EXPECT_EQ(f.pooled(0, 0, 6, 8), 2.0f);
            EXPECT_EQ(f.winner(0, 0, 6, 8), 1);  // step -1
            EXPECT_EQ(f.total(0, 6, 8), 2.0f);
            EXPECT_EQ(f.pooled(0, 1, 9, 5), 3.0f);
            EXPECT_EQ(f.winner(0, 1, 9, 5), 1);
            EXPECT_EQ(f.total(1, 9, 5), 3.0f);
        } else {
            // Only scaled (or spoilt): value, winner and total stand, whatever the response now holds.
            EXPECT_EQ(f.pooled(0, 0, 6, 8), 8.0f);
            EXPECT_EQ(f.winner(0, 0, 6, 8), 2);
            EXPECT_EQ(f.total(0, 6, 8), 8.0f);
            EXPECT_EQ(f.pooled(0, 1, 9, 5), 6.0f);
            EXPECT_EQ(f.total(1, 9, 5), 6.0f);
        }
        // Just beyond the refresh window, (5, 8) read (5, 8) itself and stays.
        EXPECT_EQ(f.pooled(0, 0, 5, 8), 2.0f);
    }
}

TEST_F(InhibitAndRepool, ScalesInDoubleAndRoundsOnce) {
    // 0.1f * 0.9 in double rounds to 0x3db851ec; a single-precision product
    // of 0.1f and 0.9f would give 0x3db851eb. Only scaled: the pooled value stays.
    Fixture f(1, 1, 3, 3, 0, 0, 0, 0.0f, 0.9);
    f.target = target();
    f.response(0, 0, 2, 2) = 0.1f;
    f.pool();
    inhibitAndRepool(f.call, f.target, 0, 0, 2, 2);
    EXPECT_EQ(bitsOf(f.response(0, 0, 2, 2)), 0x3db851ecu);
    EXPECT_EQ(f.pooled(0, 0, 2, 2), 0.1f);
}

TEST_F(InhibitAndRepool, TotalsAreCorrectedByTheSingleChangeNotSummedAgain) {
    {
        // One interior position (2, 2). The total 1e8 + 1 rounds to 1e8; removing
        // image 0's 1e8 leaves 1e8 + (0 - 1e8) = 0, where a fresh sum would give 1.
        Fixture f(2, 1, 3, 3, 0, 0, 0, 0.0f, 0.0);
        f.target = target();
        f.response(0, 0, 2, 2) = 1e8f;
        f.response(1, 0, 2, 2) = 1.0f;
        f.pool();
        ASSERT_EQ(f.total(0, 2, 2), 1e8f);
        inhibitAndRepool(f.call, f.target, 0, 0, 2, 2);
        EXPECT_EQ(f.pooled(0, 0, 2, 2), 0.0f);
        EXPECT_EQ(f.total(0, 2, 2), 0.0f);
    }
    {
        // L = 1: the one interior position (3, 3) reaches (2, 3) and (4, 3).
        // Image 0 pools 1 and, once (3, 3) is removed, 1e-8; image 1 pools
        // 2^-20. The change 1e-8 - 1 rounds to -1 in single, so the total
        // becomes exactly (1 + 2^-20) - 1 = 2^-20.
        Fixture f(2, 1, 5, 5, 1, 0, 0, 0.0f, 0.0);
        f.target = target();
        f.response(0, 0, 3, 3) = 1.0f;
        f.response(0, 0, 2, 3) = 1e-8f;
        f.response(1, 0, 3, 3) = std::ldexp(1.0f, -20);
        f.pool();
        ASSERT_EQ(f.total(0, 3, 3), 1.0f + std::ldexp(1.0f, -20));
        inhibitAndRepool(f.call, f.target, 0, 0, 3, 3);
        EXPECT_EQ(f.pooled(0, 0, 3, 3), 1e-8f);
        EXPECT_EQ(f.winner(0, 0, 3, 3), 1);
        EXPECT_EQ(f.total(0, 3, 3), std::ldexp(1.0f, -20));
    }
}


}  // namespace
