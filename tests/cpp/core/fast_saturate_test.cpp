// saturate's fast path against its plain loop, bit for bit, for every
// instruction set this machine runs: NaN, both zeros, infinities, -1e10,
// subnormals, values whose exponential overflows or underflows, extents from
// one position to several vectors plus a remainder (and images that are
// skipped), different extents per image, levels from tiny to huge; the cells
// past each map's X * Y must stay untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "fast_test_support.h"
#include "maputil/saturate.h"

namespace {

using fasttest::Values;

constexpr int kTail = 3;

// Beyond the shared generators: values at the ends of single's range and
// values whose transform overflows or underflows exp.
float drawExtreme(std::mt19937& rng, double level) {
    const float picks[] = {std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                           1e-40f, -3e-39f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                           static_cast<float>(-360.0 * level), static_cast<float>(360.0 * level),
                           static_cast<float>(-354.89 * level), 1e-7f};
    return picks[rng() % (sizeof picks / sizeof picks[0])];
}

struct SaturateCase {
    std::vector<double> X, Y;  // per image, as the caller passes them
    int O;
    double level;
    Values values;
    bool extremes;
};

std::vector<std::vector<float>> drawMaps(const SaturateCase& c, unsigned seed) {
    std::mt19937 rng(seed);
    const int N = static_cast<int>(c.X.size());
    std::vector<std::vector<float>> maps(static_cast<size_t>(N) * c.O);
    for (int o = 0; o < c.O; ++o) {
        for (int i = 0; i < N; ++i) {
            const long x = std::lround(std::floor(c.X[i] + 0.5)), y = std::lround(std::floor(c.Y[i] + 0.5));
            const size_t count = static_cast<size_t>(std::max(x, 0L) * std::max(y, 0L)) + kTail;
            std::vector<float> m = fasttest::drawMap(rng, count, c.values);
            if (c.extremes) {
                for (float& v : m) {
                    if (rng() % 5 == 0) v = drawExtreme(rng, c.level);
                }
            }
            maps[i + N * o] = m;
        }
    }
    return maps;
}

std::vector<std::vector<float>> saturateOn(SimdTarget target, const SaturateCase& c,
                                           std::vector<std::vector<float>> maps) {
    std::vector<float*> pointers;
    for (auto& m : maps) pointers.push_back(m.data());
    SaturateCall call;
    call.imageCount = static_cast<int32_t>(c.X.size());
    call.extentsX = c.X.data();
    call.extentsY = c.Y.data();
    call.orientationCount = c.O;
    call.saturationLevel = c.level;
    call.responseMaps = {pointers.data(), call.imageCount};
    fasttest::ForcedTarget forced(target);
    EXPECT_TRUE(forced.ok());
    saturate(call);
    return maps;
}

TEST(FastSaturate, MatchesThePlainLoopOnEveryTarget) {
    if (fasttest::fastTargetsUnderTest().empty()) GTEST_SKIP() << "on plain: the plain loops are the reference";
    const std::vector<SaturateCase> cases = {
        // The workload's shape, small.
        {{37, 20}, {29, 41}, 16, 6.0, Values::Spread, false},
        {{31}, {17}, 4, 6.0, Values::Specials, true},
        // Extents from 1 to a few vectors plus a remainder; skipped images.
        {{1, 2, 3, 4, 5, 7}, {1, 1, 3, 2, 1, 1}, 3, 1.0, Values::Specials, true},
        {{8, 9, 15, 16, 17, 33}, {1, 2, 1, 1, 3, 1}, 2, 0.5, Values::Ties, false},
        {{0, 5, -3, 6, 2.5, 3.49}, {4, 0, 2, 7, 3, 2}, 2, 3.0, Values::Specials, true},
        // Maps of several transform blocks, with a remainder and without.
        {{300}, {3}, 1, 6.0, Values::Spread, true},
        {{32, 64}, {16, 13}, 2, 6.0, Values::Specials, true},
        // Levels that push exp to overflow and underflow, and huge ones.
        {{19, 12}, {5, 9}, 2, 1e-30, Values::Spread, false},
        {{19, 12}, {5, 9}, 2, 1e30, Values::Specials, true},
        {{23}, {7}, 3, 1e-300, Values::Specials, true},
        // A NaN level (outside the caller's limits) meeting NaN values of
        // another sign in the last product: the value's NaN comes out.
        {{31, 9}, {17, 5}, 3, -std::numeric_limits<double>::quiet_NaN(), Values::Specials, false},
        // No image, no orientation.
        {{}, {}, 3, 6.0, Values::Spread, false},
        {{9}, {4}, 0, 6.0, Values::Spread, false},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        const std::vector<std::vector<float>> maps = drawMaps(cases[n], static_cast<unsigned>(n) + 1);
        const std::vector<std::vector<float>> want = saturateOn(SimdTarget::Plain, cases[n], maps);
        for (SimdTarget t : fasttest::fastTargetsUnderTest()) {
            SCOPED_TRACE(testing::Message() << simdTargetName(t) << ", case " << n);
            const std::vector<std::vector<float>> got = saturateOn(t, cases[n], maps);
            for (size_t k = 0; k < want.size(); ++k) {
                EXPECT_EQ(fasttest::firstBitDifference(got[k].data(), want[k].data(), want[k].size()), -1)
                    << "map " << k;
            }
        }
    }
}

}  // namespace
