// peak_pool's fast path against its plain loop, bit for bit, for every
// instruction set this machine runs, on generated maps with NaN, both zeros,
// infinities, -1e10 and ties, over extents from one position to several
// vectors plus a remainder, and neighbourhoods that reach past the border.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "detect/peak_pool.h"
#include "fast_test_support.h"
#include "host/own/own_host.h"

namespace {

using fasttest::Values;

struct PoolCase {
    int O, L, S;
    std::vector<int> X, Y;  // per image
    Values values;
};

// Maps of one call; pooled maps have a tail of sentinels past X * Y.
struct PoolData {
    int N, O;
    std::vector<double> ex, ey;
    std::vector<std::vector<float>> responses, pooled;
    std::vector<const float*> responsePointers;
    std::vector<float*> pooledPointers;
    static constexpr int kTail = 9;

    PoolData(const PoolCase& c, unsigned seed) : N(static_cast<int>(c.X.size())), O(c.O) {
        std::mt19937 rng(seed);
        for (int i = 0; i < N; ++i) {
            ex.push_back(c.X[i]);
            ey.push_back(c.Y[i]);
        }
        responses.resize(N * O);
        pooled.resize(N * O);
        for (int j = 0; j < O; ++j) {
            for (int i = 0; i < N; ++i) {
                const size_t count = static_cast<size_t>(std::max(c.X[i], 0)) * std::max(c.Y[i], 0);
                responses[i + N * j] = fasttest::drawMap(rng, count, c.values);
                pooled[i + N * j].assign(count + kTail, 123.0f);
            }
        }
        for (auto& m : responses) responsePointers.push_back(m.data());
        for (auto& m : pooled) pooledPointers.push_back(m.data());
    }

    PeakPoolCall call(int L, int S) const {
        PeakPoolCall c;
        c.imageCount = N;
        c.extentsX = ex.data();
        c.extentsY = ey.data();
        c.orientationCount = O;
        c.positionShiftLimit = L;
        c.orientationShiftLimit = S;
        c.responseMaps = {responsePointers.data(), N};
        c.pooledMaps = {pooledPointers.data(), N};
        return c;
    }
};

std::vector<PoolCase> cases() {
    return {
        // The workload's shape, small.
        {16, 3, 1, {37, 20}, {29, 41}, Values::Specials},
        {16, 3, 1, {37}, {23}, Values::Ties},
        {8, 2, 1, {45}, {19}, Values::Spread},
        // Extents from 1 to a few vector widths plus a remainder.
        {4, 1, 1, {1, 2, 3, 4, 5}, {1, 7, 1, 3, 2}, Values::Specials},
        {6, 2, 1, {7, 8, 9, 15, 16, 17}, {9, 8, 3, 6, 5, 4}, Values::Specials},
        {5, 3, 2, {31, 32, 33, 35}, {7, 11, 6, 9}, Values::Ties},
        {3, 1, 0, {64, 65, 71}, {5, 6, 3}, Values::Specials},
        // Neighbourhoods wider than the map: no position has every entry inside.
        {4, 6, 1, {5, 3, 12}, {13, 4, 2}, Values::Specials},
        // More entries than one fused chunk (11 x 5 = 55).
        {12, 5, 2, {41, 13}, {27, 9}, Values::Specials},
        // No shift at all, and orientation shifts only.
        {3, 0, 0, {19, 1}, {6, 1}, Values::Specials},
        {4, 0, 4, {10}, {10}, Values::Ties},
        {1, 2, 1, {23}, {17}, Values::Specials},
        // Maxima that are zeros of both signs: the first in table order decides.
        {8, 3, 1, {29, 9}, {21, 12}, Values::Zeros},
        // Skipped images between pooled ones.
        {6, 2, 1, {11, 0, 9, -3}, {8, 5, 0, 4}, Values::Specials},
    };
}

TEST(FastPeakPool, MatchesThePlainLoopBitForBit) {
    const std::vector<SimdTarget> targets = fasttest::fastTargetsUnderTest();
    if (targets.empty()) GTEST_SKIP() << "on plain: the plain loops are the reference";
    unsigned seed = 11;
    for (const PoolCase& c : cases()) {
        for (int round = 0; round < 3; ++round, ++seed) {
            PoolData plain(c, seed);
            {
                fasttest::ForcedTarget force(SimdTarget::Plain);
                ASSERT_TRUE(force.ok());
                peakPool(plain.call(c.L, c.S));
            }
            for (SimdTarget t : targets) {
                SCOPED_TRACE(testing::Message() << simdTargetName(t) << " O=" << c.O << " L=" << c.L << " S=" << c.S
                                                << " seed=" << seed);
                PoolData fast(c, seed);
                const size_t before = ownhost::liveBlockCount();
                {
                    fasttest::ForcedTarget force(t);
                    ASSERT_TRUE(force.ok());
                    peakPool(fast.call(c.L, c.S));
                }
                EXPECT_EQ(ownhost::liveBlockCount(), before);
                for (size_t m = 0; m < fast.pooled.size(); ++m) {
                    const int64_t at = fasttest::firstBitDifference(fast.pooled[m].data(), plain.pooled[m].data(),
                                                                    fast.pooled[m].size());
                    EXPECT_EQ(at, -1) << "map " << m << " (image " << m % plain.N << ", orientation " << m / plain.N
                                      << "): fast " << fast.pooled[m][at < 0 ? 0 : at] << " plain "
                                      << plain.pooled[m][at < 0 ? 0 : at];
                }
            }
        }
    }
}

TEST(FastPeakPool, EveryTargetIsReportedAndForcible) {
    // The emulated-machine checks (scripts/cross_check.sh) name the target
    // the CPU they emulate must get.
    if (const char* expected = std::getenv("KERNELS_EXPECT_BEST_SIMD")) {
        EXPECT_STREQ(simdTargetName(bestSimdTarget()), expected);
    }
    EXPECT_TRUE(simdTargetAvailable(SimdTarget::Plain));
    EXPECT_TRUE(simdTargetAvailable(bestSimdTarget()));
    const SimdTarget automatic = fasttest::cappedChoice();
    EXPECT_EQ(activeSimdTarget(), automatic);
    int32_t unavailable = 0;
    for (SimdTarget t : kSimdTargets) {
        SCOPED_TRACE(simdTargetName(t));
        if (!simdTargetBuilt(t)) {
            EXPECT_FALSE(simdTargetAvailable(t)) << "a target without code is not available";
        }
        if (simdTargetAvailable(t)) {
            fasttest::ForcedTarget force(t);
            EXPECT_TRUE(force.ok());
            EXPECT_EQ(activeSimdTarget(), t);  // a forced target ignores the cap
        } else {
            ++unavailable;
            EXPECT_FALSE(forceSimdTarget(t));
        }
        EXPECT_EQ(activeSimdTarget(), automatic);
    }
    EXPECT_GT(unavailable, 0) << "no machine runs both the x86-64 and the arm64 targets";
}

TEST(FastPeakPool, TheCapLimitsTheAutomaticChoice) {
    const SimdTarget capBefore = simdTargetCap();
    for (SimdTarget cap : kSimdTargets) {
        SCOPED_TRACE(simdTargetName(cap));
        setSimdTargetCap(cap);
        EXPECT_EQ(simdTargetCap(), cap);
        const SimdTarget chosen = activeSimdTarget();
        EXPECT_TRUE(simdTargetAvailable(chosen));
        EXPECT_LE(static_cast<int32_t>(chosen), static_cast<int32_t>(cap));
        // No available target lies between the choice and the cap.
        for (SimdTarget t : kSimdTargets) {
            if (simdTargetAvailable(t) && static_cast<int32_t>(t) <= static_cast<int32_t>(cap)) {
                EXPECT_LE(static_cast<int32_t>(t), static_cast<int32_t>(chosen));
            }
        }
        for (SimdTarget t : kSimdTargets) {
            if (!simdTargetAvailable(t)) continue;
            fasttest::ForcedTarget force(t);
            EXPECT_EQ(activeSimdTarget(), t);
        }
        EXPECT_EQ(activeSimdTarget(), chosen);
    }
    clearSimdTargetCap();
    EXPECT_EQ(activeSimdTarget(), bestSimdTarget());
    setSimdTargetCap(capBefore);
}

}  // namespace
