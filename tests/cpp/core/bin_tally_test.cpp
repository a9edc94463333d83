// bin_tally's saturation of the whole grid and its tally of the inner region:
// which positions are tallied, which bin each value takes, and the
// normalisation by this call's count.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "maputil/bin_tally.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

struct Tally {
    int N, O, X, Y;
    std::vector<std::vector<double>> maps;  // cell i + N * o
    std::vector<double*> pointers;
    std::vector<double> bins;
    int64_t count = -1;

    Tally(int n, int o, int x, int y, int binCount, unsigned seed = 1)
        : N(n), O(o), X(x), Y(y), bins(static_cast<size_t>(binCount) + 1, 0.0) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> value(0.0, 3.0);
        const int elements = std::max(x, 0) * std::max(y, 0);
        for (int k = 0; k < n * o; ++k) {
            std::vector<double> map(static_cast<size_t>(elements));
            for (double& v : map) v = value(rng);
            maps.push_back(map);
        }
        for (auto& map : maps) pointers.push_back(map.data());
        bins.back() = 55.0;  // beyond B: never touched
    }
    double& at(int i, int o, int x, int y) { return maps[i + N * o][(x - 1) + X * (y - 1)]; }
    void run(int margin, double w, double s) {
        BinTallyCall call;
        call.imageCount = N;
        call.orientationCount = O;
        call.margin = margin;
        call.extentX = X;
        call.extentY = Y;
        call.binCount = static_cast<int32_t>(bins.size()) - 1;
        call.binWidth = w;
        call.saturationLevel = s;
        call.responseMaps = {pointers.data(), N};
        call.bins = bins.data();
        call.count = 0;
        binTally(call);
        count = call.count;
    }
};

TEST(BinTally, ZeroedBinsBecomeADensityOfTheInnerRegion) {
    const int B = 12, m = 2;
    const double w = 0.2, s = 2.0;
    Tally t(3, 4, 15, 11, B);
    const auto before = t.maps;
    t.run(m, w, s);
    // Every value of every map is saturated, the border included.
    for (size_t c = 0; c < t.maps.size(); ++c) {
        for (size_t k = 0; k < t.maps[c].size(); ++k) {
            EXPECT_NEAR(t.maps[c][k], s * std::tanh(before[c][k] / s), 4e-15);
        }
    }
    // The tally covers x = m+1 .. X-m-1, y = m+1 .. Y-m-1 of every map.
    EXPECT_EQ(t.count, 3 * 4 * (15 - 2 * m - 1) * (11 - 2 * m - 1));
    std::vector<double> counts(B, 0.0);
    for (int i = 0; i < t.N; ++i) {
        for (int o = 0; o < t.O; ++o) {
            for (int x = m + 1; x <= t.X - m - 1; ++x) {
                for (int y = m + 1; y <= t.Y - m - 1; ++y) {
                    const double q = std::floor(t.at(i, o, x, y) / w);
                    counts[q < B - 1 ? static_cast<int>(q) : B - 1] += 1;
                }
            }
        }
    }
    for (int b = 0; b < B; ++b) EXPECT_EQ(t.bins[b], counts[b] / (static_cast<double>(t.count) * w)) << "bin " << b;
    EXPECT_NEAR(std::accumulate(t.bins.begin(), t.bins.begin() + B, 0.0), 1.0 / w, 1e-12);
    EXPECT_EQ(t.bins[B], 55.0);
}

TEST(BinTally, PrefilledBinsAreAddedToAndDividedByThisCallsCount) {
    // 4 x 4 maps, m = 0: x, y = 1..3, 9 values per map, all saturating to 0.
    Tally t(1, 2, 4, 4, 3);
    for (auto& map : t.maps) std::fill(map.begin(), map.end(), 0.0);
    t.bins = {3.0, 0.5, -1.0, 55.0};
    t.run(0, 0.5, 1.0);
    EXPECT_EQ(t.count, 18);
    EXPECT_EQ(t.bins[0], (3.0 + 18.0) / (18 * 0.5));
    EXPECT_EQ(t.bins[1], 0.5 / (18 * 0.5));
    EXPECT_EQ(t.bins[2], -1.0 / (18 * 0.5));
    EXPECT_EQ(t.bins[3], 55.0);
}

TEST(BinTally, WhichBinEachSaturatedValueTakes) {
    // s = 10 and w = 2.5 with B = 5: +Inf saturates to 10, exactly on the edge
    // 4w of the last bin. Each case fills the one tallied position of a 2 x 2
    // map (m = 0) and the three others, never tallied, with NaN.
    struct Case {
        const char* what;
        double v;
        int bin;
    };
    const std::vector<Case> cases = {
        {"zero", 0.0, 0},          {"minus zero", -0.0, 0},       {"small", 1.0, 0},
        {"middle", 4.0, 1},        {"large", 1e300, 4},           {"on the last edge", kInf, 4},
        {"NaN", std::nan(""), 4},  {"negative: first bin", -1.0, 0}, {"-Inf: first bin", -kInf, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tally t(1, 1, 2, 2, 5);
        std::fill(t.maps[0].begin(), t.maps[0].end(), std::nan(""));
        t.at(0, 0, 1, 1) = c.v;
        t.run(0, 2.5, 10.0);
        ASSERT_EQ(t.count, 1);
        for (int b = 0; b < 5; ++b) EXPECT_EQ(t.bins[b], b == c.bin ? 1.0 / 2.5 : 0.0) << "bin " << b;
    }
    // A value whose quotient is a whole number k lands in bin k.
    Tally t(1, 1, 2, 2, 8);
    t.at(0, 0, 1, 1) = 1000.0;  // saturates to s = 3 = 6w
    t.run(0, 0.5, 3.0);
    EXPECT_EQ(t.bins[6], 2.0);
}

TEST(BinTally, NothingTalliedDividesByZero) {
    struct Case {
        const char* what;
        int N, O, X, Y, m;
    };
    const std::vector<Case> cases = {
        {"X = 2m + 1", 2, 2, 5, 9, 2},
        {"Y = 2m + 1", 2, 2, 9, 1, 0},
        {"no images", 0, 3, 6, 6, 1},
        {"no orientations", 2, 0, 6, 6, 1},
        {"negative extents", 2, 2, -3, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tally t(c.N, c.O, c.X, c.Y, 3);
        t.bins = {0.0, 2.0, -1.0, 55.0};
        const auto before = t.maps;
        t.run(c.m, 0.25, 1.0);
        EXPECT_EQ(t.count, 0);
        EXPECT_TRUE(std::isnan(t.bins[0]));
        EXPECT_EQ(t.bins[1], kInf);
        EXPECT_EQ(t.bins[2], -kInf);
        EXPECT_EQ(t.bins[3], 55.0);
        // The maps are saturated all the same.
        for (size_t k = 0; k < t.maps.size(); ++k) {
            for (size_t e = 0; e < t.maps[k].size(); ++e) EXPECT_NEAR(t.maps[k][e], std::tanh(before[k][e]), 1e-15);
        }
    }
}

TEST(BinTally, MarginZeroLeavesOutTheLastRowAndColumn) {
    // Values 0 in the region x, y = 1..4 of a 5 x 5 map; 1000 (saturating to s,
    // the last bin) where x = 5 or y = 5.
    Tally t(1, 1, 5, 5, 4);
    for (int x = 1; x <= 5; ++x) {
        for (int y = 1; y <= 5; ++y) t.at(0, 0, x, y) = (x == 5 || y == 5) ? 1000.0 : 0.0;
    }
    t.run(0, 1.0, 5.0);
    EXPECT_EQ(t.count, 16);
    EXPECT_EQ(t.bins[0], 1.0);
    EXPECT_EQ(t.bins[3], 0.0);
}

TEST(BinTally, TwoCallsSaturateTwice) {
    Tally t(2, 2, 4, 4, 4);
    t.run(1, 0.5, 1.0);
    const auto once = t.maps;
    t.run(1, 0.5, 1.0);
    for (size_t k = 0; k < t.maps.size(); ++k) {
        for (size_t e = 0; e < t.maps[k].size(); ++e) {
            EXPECT_NEAR(t.maps[k][e], std::tanh(once[k][e]), 1e-15);
            EXPECT_LT(t.maps[k][e], once[k][e]);  // all values are positive
        }
    }
}

}  // namespace
