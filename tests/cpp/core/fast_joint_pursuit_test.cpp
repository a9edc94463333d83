// joint_pursuit's fast paths (initial pooling, selection scan, inhibition and
// refresh) against its plain loops, bit for bit, for every instruction set
// this machine runs: the element list, every canvas and the inhibited
// responses. Generated calls with NaN, both zeros, infinities, -1e10 and
// ties in the responses; masks with exact zeros of both signs, NaN and other
// factors; interiors from one column to several vectors plus a remainder;
// more entries than one chunk; flags too large for the fixed buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fast_test_support.h"
#include "pursuit_fixture.h"
#include "host/own/own_host.h"
#include "pursuit/joint_pursuit.h"

namespace {

using fasttest::Values;

using pursuittest::Masks;
using pursuittest::PursuitCase;
using pursuittest::PursuitData;

int64_t firstDoubleDifference(const std::vector<double>& a, const std::vector<double>& b) {
    for (size_t k = 0; k < a.size(); ++k) {
        uint64_t x, y;
        std::memcpy(&x, &a[k], 8);
        std::memcpy(&y, &b[k], 8);
        if (x != y) return static_cast<int64_t>(k);
    }
    return -1;
}

std::vector<PursuitCase> cases() {
    return {
        // The workload's shape, small: interior 23 x 18.
        {3, 16, 3, 1, 2, 12, 35, 30, Values::Spread, Masks::Workload},
        {3, 16, 3, 1, 2, 12, 35, 30, Values::Specials, Masks::Workload},
        {4, 8, 2, 1, 3, 15, 40, 33, Values::Ties, Masks::Workload},
        // Interiors narrower than a vector, one column, one position.
        {2, 6, 2, 1, 1, 8, 12, 40, Values::Ties, Masks::Mixed},
        {2, 4, 1, 0, 0, 5, 7, 9, Values::Specials, Masks::Mixed},
        {1, 3, 1, 1, 1, 4, 9, 9, Values::Ties, Masks::Zeros},
        // Interiors of a few vectors plus a remainder.
        {2, 5, 1, 1, 2, 10, 26, 14, Values::Specials, Masks::Mixed},
        {2, 5, 1, 1, 2, 10, 27, 14, Values::Ties, Masks::Zeros},
        {3, 7, 2, 2, 1, 9, 43, 19, Values::Specials, Masks::Workload},
        // More entries than one chunk (11 x 5 = 55), no shifts at all.
        {3, 8, 5, 2, 1, 6, 40, 25, Values::Specials, Masks::Workload},
        {2, 3, 0, 0, 3, 10, 30, 20, Values::Ties, Masks::Mixed},
        // Flags larger than the fixed buffer (16 x 65 x 65 bytes).
        {2, 16, 4, 1, 12, 6, 44, 40, Values::Spread, Masks::Workload},
        // Largest totals that are zeros of either sign.
        {3, 4, 1, 1, 1, 6, 20, 12, Values::Zeros, Masks::Workload},
        {2, 4, 2, 1, 1, 6, 23, 13, Values::Zeros, Masks::Mixed},
        // Masks that remove nothing, and that remove everything.
        {3, 6, 2, 1, 2, 10, 24, 24, Values::Spread, Masks::Ones},
        {3, 6, 2, 1, 2, 10, 24, 24, Values::Spread, Masks::Zeros},
    };
}

TEST(FastJointPursuit, MatchesThePlainLoopsBitForBit) {
    const std::vector<SimdTarget> targets = fasttest::fastTargetsUnderTest();
    if (targets.empty()) GTEST_SKIP() << "on plain: the plain loops are the reference";
    unsigned seed = 101;
    for (const PursuitCase& c : cases()) {
        for (int round = 0; round < 2; ++round, ++seed) {
            PursuitData plain(c, seed);
            {
                fasttest::ForcedTarget force(SimdTarget::Plain);
                plain.run();
            }
            for (SimdTarget t : targets) {
                SCOPED_TRACE(testing::Message() << simdTargetName(t) << " N=" << c.N << " O=" << c.O << " L=" << c.L
                                                << " S=" << c.S << " h=" << c.h << " X=" << c.X << " Y=" << c.Y
                                                << " seed=" << seed);
                PursuitData fast(c, seed);
                const size_t before = ownhost::liveBlockCount();
                {
                    fasttest::ForcedTarget force(t);
                    ASSERT_TRUE(force.ok());
                    fast.run();
                }
                EXPECT_EQ(ownhost::liveBlockCount(), before);
                for (int v = 0; v < 5; ++v) {
                    EXPECT_EQ(firstDoubleDifference(fast.elements[v], plain.elements[v]), -1) << "element vector " << v;
                }
                for (size_t m = 0; m < fast.canvases.size(); ++m) {
                    EXPECT_EQ(fasttest::firstBitDifference(fast.canvases[m].data(), plain.canvases[m].data(),
                                                           fast.canvases[m].size()),
                              -1)
                        << "canvas " << m;
                }
                for (size_t m = 0; m < fast.responses.size(); ++m) {
                    EXPECT_EQ(fasttest::firstBitDifference(fast.responses[m].data(), plain.responses[m].data(),
                                                           fast.responses[m].size()),
                              -1)
                        << "responses " << m;
                }
            }
        }
    }
}

}  // namespace
