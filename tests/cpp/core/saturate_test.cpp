// The saturating transform and saturate's walk over a grid of images of
// different extents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "maputil/saturate.h"
#include "maputil/saturating_transform.h"

namespace {

// Tests a scalar function first, then uses it as the reference for a kernel that rewrites float
// maps in place. The two scalar tests hold saturatingTransform to its edge values and to s *
// tanh(v / s). The others build a Grid, which owns the maps and the pointer table handed to the
// kernel, call Grid::saturate and compare the maps with a copy or with computed values. Bits are
// compared where the sign of a zero or an untouched value matters; a tolerance serves where
// std::tanh gives the expected value.
const double kInf = std::numeric_limits<double>::infinity();

TEST(SaturatingTransform, SpecialValues) {
    struct Case {
        const char* what;
        double v, s, want;
    };
    // With s = 1, v = 400 puts 2v / s at 800: e^-800 is below the smallest double and e^800 above
    // the largest, yet the result has to be exactly 1 or -1.
    const std::vector<Case> cases = {
        {"+0", 0.0, 3.0, 0.0},
        {"-0 becomes +0", -0.0, 3.0, 0.0},
        {"+Inf", kInf, 3.0, 3.0},
        {"-Inf", -kInf, 3.0, -3.0},
        {"exp underflows to 0", 400.0, 1.0, 1.0},
        {"exp overflows to Inf", -400.0, 1.0, -1.0},
        {"very large", 1e300, 0.5, 0.5},
        {"very large negative", -1e300, 0.5, -0.5},
        {"tiny negative rounds to +0", -1e-300, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double got = saturatingTransform(c.v, c.s);
        EXPECT_EQ(got, c.want);
        // 0.0 == -0.0 holds, so the value check alone would let a negative zero through.
        EXPECT_EQ(std::signbit(got), std::signbit(c.want));
    }
    EXPECT_TRUE(std::isnan(saturatingTransform(std::nan(""), 2.0)));
}

TEST(SaturatingTransform, IsSTanhOfVOverSBoundedAndSignPreserving) {
    for (const double s : {0.25, 1.0, 6.0, 1e4}) {
        for (double v = -40.0; v <= 40.0; v += 0.37) {
            // Scaling v by s / 8 keeps the tanh argument at v / 8, about -5 to 5, for each s. The
            // absolute part of the tolerance covers results near 0, where the relative part
            // shrinks away.
            const double got = saturatingTransform(v * s / 8, s);
            EXPECT_NEAR(got, s * std::tanh(v / 8), 4e-16 * s + 1e-15 * std::fabs(got)) << "v " << v << " s " << s;
            EXPECT_LE(std::fabs(got), s);
            if (v >= 0) {
                EXPECT_GE(got, 0.0);
            }
        }
    }
}

// pointers holds addresses into the buffers of maps, so a map that is reassigned needs its pointer
// set again before the next call.
struct Grid {
    std::vector<double> extentsX, extentsY;
    int O;
    std::vector<std::vector<float>> maps;  // cell i + N * o
    std::vector<float*> pointers;

    Grid(std::vector<double> xs, std::vector<double> ys, int o) : extentsX(xs), extentsY(ys), O(o) {
        const int N = static_cast<int>(xs.size());
        for (int j = 0; j < O; ++j) {
            for (int i = 0; i < N; ++i) {
                // Two spare values beyond X * Y (or a few for a skipped image).
                const long x = std::lround(xs[i]), y = std::lround(ys[i]);
                // 2.5 by 2 rounds to 3 by 2 and gets 6 + 2 = 8 values; 3 by -0.6 rounds to 3 by -1
                // and gets just the 2 spares.
                const size_t count = (x > 0 && y > 0 ? static_cast<size_t>(x * y) : 0) + 2;
                std::vector<float> map(count);
                for (size_t k = 0; k < count; ++k) map[k] = static_cast<float>(0.5 * k - 3.0 * j + i);
                maps.push_back(map);
            }
        }
        for (auto& map : maps) pointers.push_back(map.data());
    }
    void saturate(double s) {
        SaturateCall call;
        call.imageCount = static_cast<int32_t>(extentsX.size());
        call.extentsX = extentsX.data();
        call.extentsY = extentsY.data();
        call.orientationCount = O;
        call.saturationLevel = s;
        call.responseMaps = {pointers.data(), call.imageCount};
        ::saturate(call);
    }
};

TEST(Saturate, EachImageUsesItsOwnExtentsAndSkippedImagesAreUntouched) {
    // Image 1 has X = 0 and image 2 a Y that rounds to -1: both skipped.
    Grid grid({4, 0, 3, 2.5}, {5, 3, -0.6, 2}, 3);
    const auto before = grid.maps;
    grid.saturate(2.0);
    const int N = 4;
    const int need[N] = {20, 0, 0, 6};  // X_i * Y_i after rounding half up
    for (int j = 0; j < grid.O; ++j) {
        for (int i = 0; i < N; ++i) {
            const auto& got = grid.maps[i + N * j];
            const auto& was = before[i + N * j];
            for (size_t k = 0; k < got.size(); ++k) {
                if (static_cast<int>(k) < need[i]) {
                    EXPECT_EQ(got[k], static_cast<float>(saturatingTransform(was[k], 2.0))) << i << "," << j << "," << k;
                    EXPECT_NEAR(got[k], 2.0 * std::tanh(was[k] / 2.0), 1e-6);
                } else {
                    EXPECT_EQ(std::memcmp(&got[k], &was[k], 4), 0) << "untouched " << i << "," << j << "," << k;
                }
            }
        }
    }
}

TEST(Saturate, SignedZerosInfinitiesAndNaNInSingleMaps) {
    Grid grid({3}, {2}, 1);
    // Six values for the 3 by 2 extents, then two 7s as guards: a transformed 7 would come out
    // just below 1.5.
    grid.maps[0] = {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 3e38f, 7.0f, 7.0f};
    grid.pointers[0] = grid.maps[0].data();
    grid.saturate(1.5);
    const std::vector<float> want = {0.0f, 0.0f, 1.5f, -1.5f, NAN, 1.5f};
    for (int k = 0; k < 6; ++k) {
        if (k == 4) {
            EXPECT_TRUE(std::isnan(grid.maps[0][k]));
            continue;
        }
        EXPECT_EQ(std::memcmp(&grid.maps[0][k], &want[k], 4), 0) << "element " << k << " is " << grid.maps[0][k];
    }
    EXPECT_EQ(grid.maps[0][6], 7.0f);
}

TEST(Saturate, TwoCallsApplyTheTransformTwice) {
    Grid once({3}, {3}, 2), twice({3}, {3}, 2);
    once.saturate(1.0);
    twice.saturate(1.0);
    twice.saturate(1.0);
    // Two of the 18 values are zero (k = 0 in map 0; k = 6 in map 1, where 0.5 * 6 - 3 = 0), which
    // leaves 16 that tanh moves.
    int changed = 0;
    for (size_t c = 0; c < once.maps.size(); ++c) {
        for (int k = 0; k < 9; ++k) {
            const float expected = static_cast<float>(std::tanh(static_cast<double>(once.maps[c][k])));
            EXPECT_NEAR(twice.maps[c][k], expected, 1e-6);
            changed += twice.maps[c][k] != once.maps[c][k];
        }
    }
    EXPECT_GT(changed, 12);  // only the zeros stay where they were
}

TEST(Saturate, NoImagesOrNoOrientationsDoNothing) {
    Grid grid({3, 2}, {2, 2}, 2);
    const auto before = grid.maps;
    // The maps and pointers stay in place, so a write through them would show in the comparison.
    grid.extentsX.clear();
    grid.extentsY.clear();
    grid.saturate(1.0);  // N = 0
    EXPECT_EQ(grid.maps, before);
    Grid none({3, 2}, {2, 2}, 0);
    none.saturate(1.0);  // O = 0: nothing to reach
    EXPECT_TRUE(none.maps.empty());
}

}  // namespace
