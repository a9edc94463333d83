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
#include "host/own/own_host.h"
#include "pursuit/joint_pursuit.h"

namespace {

using fasttest::Values;

enum class Masks {
    Workload,  // 0 in the disc of radius h / 2 and along the element for nearby orientations, else 1
    Mixed,     // +0, -0, NaN, 1, 0.5 and 2 at random
    Zeros,     // everything removed
    Ones,      // nothing removed
};

struct PursuitCase {
    int N, O, L, S, h, K, X, Y;
    Values values;
    Masks masks;
};

struct PursuitData {
    PursuitCase c;
    std::vector<std::vector<float>> responses, canvases;
    std::vector<std::vector<double>> masks, stamps, elements;
    std::vector<float*> responsePointers, canvasPointers;
    std::vector<const double*> maskPointers, stampPointers;
    std::vector<double> key, weight, offset;

    PursuitData(const PursuitCase& pc, unsigned seed) : c(pc) {
        std::mt19937 rng(seed);
        const int cells = c.X * c.Y;
        for (int k = 0; k < c.N * c.O; ++k) responses.push_back(fasttest::drawMap(rng, cells, c.values));
        for (auto& m : responses) responsePointers.push_back(m.data());
        const int side = 4 * c.h + 1;
        std::uniform_int_distribution<int> pick(0, 5);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double mixed[6] = {0.0, -0.0, nan, 1.0, 0.5, 2.0};
        masks.resize(c.O * c.O);  // mask (a, b) at a + O * b
        for (int b = 0; b < c.O; ++b) {
            for (int a = 0; a < c.O; ++a) {
                std::vector<double> m(side * side, 1.0);
                const double theta = a * 3.1415926 / c.O;
                const int apart = std::abs(a - b);
                const bool near = std::min(apart, c.O - apart) <= 2;
                for (int dy = -2 * c.h; dy <= 2 * c.h; ++dy) {
                    for (int dx = -2 * c.h; dx <= 2 * c.h; ++dx) {
                        double& f = m[(dx + 2 * c.h) + side * (dy + 2 * c.h)];
                        const double along = dx * std::cos(theta) + dy * std::sin(theta);
                        const double across = -dx * std::sin(theta) + dy * std::cos(theta);
                        switch (c.masks) {
                            case Masks::Workload:
                                if (dx * dx + dy * dy <= c.h * c.h / 4.0 ||
                                    (near && std::fabs(along) <= 2 * c.h && std::fabs(across) <= 2))
                                    f = (dx + dy) % 2 ? -0.0 : 0.0;
                                break;
                            case Masks::Mixed:
                                f = mixed[pick(rng)];
                                break;
                            case Masks::Zeros:
                                f = 0.0;
                                break;
                            case Masks::Ones:
                                break;
                        }
                    }
                }
                masks[a + c.O * b] = m;
            }
        }
        for (auto& m : masks) maskPointers.push_back(m.data());
        const int stampSide = 2 * c.h + 1;
        std::uniform_real_distribution<double> stampValue(-0.5, 1.0);
        for (int o = 0; o < c.O; ++o) {
            std::vector<double> s(stampSide * stampSide);
            for (double& v : s) v = stampValue(rng);
            stamps.push_back(s);
        }
        for (auto& s : stamps) stampPointers.push_back(s.data());
        key = {-1e300, -1.0, 0.0, 0.5, 1.0, 2.0, 4.0};
        // -0 at the key 0: a mean of -0 and one of +0 give different bits.
        weight = {3.0, 2.0, -0.0, 0.5, -1.0, 7.0, 8.0};
        offset = {0.0, 0.25, -0.0, 1.5, 2.0, 2.5, 9.0};
        elements.assign(5, std::vector<double>(c.K + 2, -7.0));
        canvases.assign(c.N + 1, std::vector<float>(cells, 5.0f));
        for (int i = 1; i <= c.N; ++i) canvasPointers.push_back(canvases[i].data());
    }

    void run() {
        JointPursuitCall call = {};
        call.orientationCount = c.O;
        call.positionShiftLimit = c.L;
        call.orientationShiftLimit = c.S;
        call.elementCount = c.K;
        call.imageCount = c.N;
        call.extentX = c.X;
        call.extentY = c.Y;
        call.stampHalfSize = c.h;
        call.calibrationLength = static_cast<int32_t>(key.size());
        call.responseMaps = {responsePointers.data(), c.N};
        call.overlapMasks = {maskPointers.data(), c.O};
        call.stamps = stampPointers.data();
        call.calibrationWeight = weight.data();
        call.calibrationKey = key.data();
        call.calibrationOffset = offset.data();
        call.elementOrientation = elements[0].data();
        call.elementX = elements[1].data();
        call.elementY = elements[2].data();
        call.elementWeight = elements[3].data();
        call.elementOffset = elements[4].data();
        call.commonCanvas = canvases[0].data();
        call.canvases = canvasPointers.data();
        jointPursuit(call);
    }
};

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
    const std::vector<SimdTarget> targets = fasttest::fastTargets();
    ASSERT_FALSE(targets.empty()) << "no fast path on this machine";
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
