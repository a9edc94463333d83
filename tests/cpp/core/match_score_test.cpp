// Template scoring on hand-made fixtures: the search region formula, the
// accumulation order and rounding, displaced elements, and the peak scan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "call_arrays.h"
#include "detect/match_score.h"

namespace {

struct RegionCase {
    int32_t n;
    double f;
    double start, end;  // start > end: empty
    bool fits;          // on an n x n image
};

TEST(MatchScoreRegion, FloorFormulaExamples) {
    const std::vector<RegionCase> cases = {
        {100, 0.3, 20, 80, true},
        {101, 0.3, 20, 81, true},
        {7, 0.25, 2, 5, true},
        {100, 0.0, 50, 50, true},
        {101, 0.0, 51, 51, true},
        {1, 0.0, 1, 1, true},
        {100, -0.001, 50, 50, true},  // a small negative fraction keeps the centre
        {100, 0.495, 1, 100, true},   // the widest region that fits
        {100, 0.5, 0, 100, false},    // reaches position 0
        {0, 0.2, 0, 0, false},        // an image without positions has no centre
        {-10, 0.3, -2, -8, true},     // negative extent: empty, nothing read
        {100, -0.5, 100, 0, true},
        {101, -0.5, 101, 0, true},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " f=" << c.f);
        const SearchBounds b = searchBounds(c.n, c.f);
        EXPECT_EQ(b.start, c.start);
        EXPECT_EQ(b.end, c.end);
        EXPECT_EQ(searchRegionFits(c.n, c.n, c.f), c.fits);
    }
}

TEST(MatchScoreRegion, AnEmptyAxisEmptiesTheWholeRegion) {
    struct Case {
        int32_t X, Y;
        double f;
        bool fits, empty;
    };
    const std::vector<Case> cases = {
        {100, 101, 0.3, true, false},
        {0, 5, -0.5, true, true},        // y is empty: x = 0 .. 0 is never visited
        {0, 5, 0.3, false, false},       // x = 0 .. 0 with y = 2 .. 4
        {5, -10, 1e300, true, true},     // x bounds beyond 32 bits, y empty
        {5, 7, 1e300, false, false},
        {100, 100, -1e300, true, true},  // bounds far beyond 32 bits, still empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << " x " << c.Y << " f=" << c.f);
        EXPECT_EQ(searchRegionFits(c.X, c.Y, c.f), c.fits);
        if (!c.fits) continue;
        MatchScoreCall call = {};
        call.extentX = c.X;
        call.extentY = c.Y;
        call.searchFraction = c.f;
        setSearchRegion(call);
        EXPECT_EQ(call.xStart > call.xEnd || call.yStart > call.yEnd, c.empty);
        if (c.empty) {
            EXPECT_EQ(call.xStart, 1);
            EXPECT_EQ(call.xEnd, 0);
            EXPECT_EQ(call.yStart, 1);
            EXPECT_EQ(call.yEnd, 0);
        } else {
            EXPECT_EQ(call.xStart, 20);
            EXPECT_EQ(call.xEnd, 80);
            EXPECT_EQ(call.yStart, 20);
            EXPECT_EQ(call.yEnd, 81);
        }
    }
}

// A template over N images with O orientations; the maps are owned here.
struct Scene : callarrays::MatchScoreArrays {
    int32_t N;
    std::vector<int32_t> X, Y;

    Scene(std::vector<int32_t> xs, std::vector<int32_t> ys, int32_t o, float pooledFill = 0.0f, float scoreFill = 77.0f)
        : MatchScoreArrays(xs, ys, o), N(static_cast<int32_t>(xs.size())), X(xs), Y(ys) {
        for (auto& m : pooled) std::fill(m.begin(), m.end(), pooledFill);
        for (auto& m : scores) std::fill(m.begin(), m.end(), scoreFill);
        peakScore.assign(N, 55.0f);
        peakX.assign(N, 55.0);
        peakY.assign(N, 55.0);
    }
    float& pool(int32_t i, int32_t o, int32_t x, int32_t y) { return pooled[i + N * o][(x - 1) + X[i] * (y - 1)]; }
    float& at(int32_t i, int32_t x, int32_t y) { return scores[i][(x - 1) + X[i] * (y - 1)]; }
    void element(double o, double ex, double ey, double w, double c) {
        orientation.push_back(o);
        dx.push_back(ex);
        dy.push_back(ey);
        weight.push_back(w);
        offset.push_back(c);
    }
    void run(double f) {
        MatchScoreCall record = call(f);
        matchScore(record);
    }
};

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(MatchScore, TiesGoToTheFirstPositionInScanOrder) {
    // f = 0.45 on 10 x 10: the region is the whole image. NaN first in scan
    // order never wins.
    Scene s({10}, {10}, 1);
    s.pool(0, 0, 5, 9) = 3.0f;
    s.pool(0, 0, 5, 7) = 3.0f;
    s.pool(0, 0, 6, 2) = 3.0f;
    s.pool(0, 0, 1, 1) = std::numeric_limits<float>::quiet_NaN();
    s.element(0, 0, 0, 1.0, 0.0);
    s.run(0.45);
    EXPECT_EQ(s.peakScore[0], 3.0f);
    EXPECT_EQ(s.peakX[0], 5.0);
    EXPECT_EQ(s.peakY[0], 7.0);
}

TEST(MatchScore, OneUnitElementReproducesThePooledMapInsideTheRegion) {
    // 9 x 8 with f = 0.25: x runs 2 .. 7 (floor(2.75), floor(7.25)), y 2 .. 6.
    Scene s({9}, {8}, 3);
    for (int32_t x = 1; x <= 9; ++x) {
        for (int32_t y = 1; y <= 8; ++y) s.pool(0, 2, x, y) = static_cast<float>(x * 10 + y) / 7.0f;
    }
    s.pool(0, 2, 4, 4) = -0.0f;
    s.at(0, 1, 1) = std::numeric_limits<float>::quiet_NaN();
    s.at(0, 8, 7) = -0.0f;
    s.element(1.5, 0, 0, 1.0, 0.0);  // orientation 1.5 rounds to 2
    s.run(0.25);
    for (int32_t x = 1; x <= 9; ++x) {
        for (int32_t y = 1; y <= 8; ++y) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool inside = x >= 2 && x <= 7 && y >= 2 && y <= 6;
            float want = inside ? s.pool(0, 2, x, y) : 77.0f;
            if (!inside && x == 1 && y == 1) want = std::numeric_limits<float>::quiet_NaN();
            if (!inside && x == 8 && y == 7) want = -0.0f;
            // -0 pooled plus a score of +0: (-0 * 1 - 0) + 0 is +0.
            if (inside && x == 4 && y == 4) want = 0.0f;
            EXPECT_TRUE(sameBits(s.at(0, x, y), want)) << s.at(0, x, y) << " vs " << want;
        }
    }
    EXPECT_EQ(s.peakScore[0], s.pool(0, 2, 7, 6));
    EXPECT_EQ(s.peakX[0], 7.0);
    EXPECT_EQ(s.peakY[0], 6.0);
}

TEST(MatchScore, ElementDisplacedOutsideSubtractsOnlyItsOffset) {
    // 10 x 10, f = 0.45: every position. dx = 3 leaves the image for x >= 8;
    // the extreme displacements leave it everywhere without wrapping.
    // Displacements round half up: 2.5 to 3, -2.5 to -2, -2.6 to -3.
    const std::vector<std::pair<double, double>> displacements = {
        {3, 0}, {0, -4}, {2.5, 0}, {-2.5, 0}, {0, -2.6},
        {2147483647.0, 0}, {-2147483648.0, 0}, {0, 2147483647.0}, {-2147483648.0, -2147483648.0}};
    for (const auto& [ex, ey] : displacements) {
        SCOPED_TRACE(testing::Message() << "dx=" << ex << " dy=" << ey);
        Scene s({10}, {10}, 1, 2.0f);
        s.element(0, ex, ey, 1.5, 0.25);
        s.run(0.45);
        for (int32_t x = 1; x <= 10; ++x) {
            for (int32_t y = 1; y <= 10; ++y) {
                const double u = x + std::floor(ex + 0.5), v = y + std::floor(ey + 0.5);
                const bool inside = u >= 1 && u <= 10 && v >= 1 && v <= 10;
                EXPECT_EQ(s.at(0, x, y), inside ? 2.75f : -0.25f) << x << "," << y;
            }
        }
    }
}

TEST(MatchScore, RoundsToSingleAfterEveryElementInTheStatedOrder) {
    // Element 1 gives 1. Element 2 adds 2^-30, lost in single. Element 3:
    // ((2^30 * 2^30) - 2^60) + 1 keeps the 1, which (s + p*w) - c would lose.
    // Element 4 subtracts 1.
    Scene s({3}, {3}, 2);
    s.pool(0, 0, 2, 2) = 1.0f;
    s.pool(0, 1, 2, 2) = 1073741824.0f;  // 2^30
    s.element(0, 0, 0, 1.0, 0.0);
    s.element(0, 0, 0, std::ldexp(1.0, -30), 0.0);
    s.element(1, 0, 0, 1073741824.0, std::ldexp(1.0, 60));
    s.run(0.0);  // the centre (2, 2) alone
    EXPECT_EQ(s.at(0, 2, 2), 1.0f);
    s.element(0, 0, 0, 0.0, 1.0);
    s.run(0.0);
    EXPECT_TRUE(sameBits(s.at(0, 2, 2), 0.0f));
    EXPECT_EQ(s.peakScore[0], 0.0f);  // 0 > -1e10: the centre is the peak
    EXPECT_EQ(s.peakX[0], 2.0);
}

TEST(MatchScore, TwoEqualElementsCountTwice) {
    Scene s({5}, {5}, 1, 1.5f);
    s.element(0, 1, 1, 2.0, 0.5);
    s.element(0, 1, 1, 2.0, 0.5);
    s.run(0.0);  // centre (3, 3)
    EXPECT_EQ(s.at(0, 3, 3), 5.0f);
}

TEST(MatchScore, NoPeakAboveMinusTenToTheTen) {
    struct Case {
        const char* what;
        double f;
        double offset;
        size_t elements;
        bool regionWritten;
    };
    const std::vector<Case> cases = {
        {"empty region, f = -0.5", -0.5, 0.0, 1, false},
        {"empty region, f = -3", -3.0, 0.0, 1, false},
        {"every score exactly -1e10", 0.2, 1e10, 1, true},
        {"every score below -1e10", 0.2, 3e10, 1, true},
        {"every score NaN", 0.2, std::numeric_limits<double>::quiet_NaN(), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s({8}, {6}, 1, 1.0f);
        for (size_t k = 0; k < c.elements; ++k) s.element(0, 0, 0, 0.0, c.offset);
        s.run(c.f);
        EXPECT_EQ(s.peakScore[0], -1e10f);
        EXPECT_EQ(s.peakX[0], 0.0);
        EXPECT_EQ(s.peakY[0], 0.0);
        EXPECT_EQ(s.at(0, 4, 3) != 77.0f, c.regionWritten);
    }
}

TEST(MatchScore, NoElementsLeaveTheRegionAtZero) {
    // 6 x 6, f = 0.2: 2 .. 4 on both axes (floor(2.3), floor(4.7)).
    Scene s({6}, {6}, 1, 9.0f);
    s.run(0.2);
    for (int32_t x = 1; x <= 6; ++x) {
        for (int32_t y = 1; y <= 6; ++y) {
            const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            EXPECT_TRUE(sameBits(s.at(0, x, y), inside ? 0.0f : 77.0f)) << x << "," << y;
        }
    }
    EXPECT_EQ(s.peakScore[0], 0.0f);
    EXPECT_EQ(s.peakX[0], 2.0);
    EXPECT_EQ(s.peakY[0], 2.0);
}

TEST(MatchScore, EachImageUsesItsOwnExtents) {
    // Image 1 (4 x 6) and image 2 (7 x 3), different pooled values.
    Scene s({4, 7}, {6, 3}, 2);
    for (int32_t x = 1; x <= 4; ++x) {
        for (int32_t y = 1; y <= 6; ++y) s.pool(0, 1, x, y) = static_cast<float>(x + 10 * y);
    }
    for (int32_t x = 1; x <= 7; ++x) {
        for (int32_t y = 1; y <= 3; ++y) s.pool(1, 1, x, y) = static_cast<float>(-x - y);
    }
    s.element(1, 0, 0, 1.0, 0.0);
    s.run(0.0);  // centres (floor(2.5), floor(3.5)) = (2, 3) and (floor(4), floor(2)) = (4, 2)
    EXPECT_EQ(s.peakScore[0], 32.0f);
    EXPECT_EQ(s.peakX[0], 2.0);
    EXPECT_EQ(s.peakY[0], 3.0);
    EXPECT_EQ(s.peakScore[1], -6.0f);
    EXPECT_EQ(s.peakX[1], 4.0);
    EXPECT_EQ(s.peakY[1], 2.0);
}

TEST(MatchScore, NegativeExtentsWithAnEmptyRegionOnlyGetTheirPeak) {
    // n = -3 and n = -2 with f = 0.3: start above end on both axes.
    Scene s({-3}, {-2}, 1);
    s.element(0, 0, 0, 1.0, 0.0);
    s.run(0.3);
    EXPECT_EQ(s.peakScore[0], -1e10f);
    EXPECT_EQ(s.peakX[0], 0.0);
    EXPECT_EQ(s.peakY[0], 0.0);
}

TEST(MatchScore, NoImagesWritesNothing) {
    Scene s({}, {}, 1);
    s.peakScore.assign(1, 55.0f);
    s.peakX.assign(1, 55.0);
    s.run(0.3);
    EXPECT_EQ(s.peakScore[0], 55.0f);
    EXPECT_EQ(s.peakX[0], 55.0);
}

}  // namespace
