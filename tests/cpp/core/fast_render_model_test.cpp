// render_model's fast path against its plain loop, bit for bit, for every
// instruction set this machine runs: canvases of every size from one cell to
// several vectors plus a remainder, stamps from h = 0 to wider than a vector,
// elements on the border, far outside and on top of each other, responses
// with NaN, both zeros, infinities and -1e10 (square roots of negative and
// infinite values), stamps with NaN and both zeros. The canvas arrays are
// longer than X * Y and start non-zero, so the clearing is checked too.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "detect/render_model.h"
#include "fast_test_support.h"
#include "host/own/own_host.h"

namespace {

using fasttest::Values;

struct RenderCase {
    int N, O, L, S, h, K;
    std::vector<int> X, Y;  // per image
    int image;              // 0-based image drawn
    Values values;
};

struct RenderData {
    RenderCase c;
    std::vector<std::vector<float>> responses, canvases;
    std::vector<std::vector<double>> stamps;
    std::vector<const float*> responsePointers;
    std::vector<float*> canvasPointers;
    std::vector<const double*> stampPointers;
    std::vector<double> ex, ey, orientation, x, y;
    static constexpr int kTail = 11;

    RenderData(const RenderCase& rc, unsigned seed) : c(rc) {
        std::mt19937 rng(seed);
        responses.resize(c.N * c.O);
        for (int j = 0; j < c.O; ++j)
            for (int i = 0; i < c.N; ++i) responses[i + c.N * j] = fasttest::drawMap(rng, c.X[i] * c.Y[i], c.values);
        for (auto& m : responses) responsePointers.push_back(m.data());
        const int side = 2 * c.h + 1;
        std::uniform_real_distribution<double> value(-0.5, 2.0);
        std::uniform_int_distribution<int> pick(0, 19);
        for (int o = 0; o < c.O; ++o) {
            std::vector<double> s(side * side);
            for (double& v : s) {
                const int p = pick(rng);
                v = (p == 0) ? std::numeric_limits<double>::quiet_NaN() : (p == 1) ? -0.0 : (p == 2) ? 0.0 : value(rng);
            }
            stamps.push_back(s);
        }
        for (auto& s : stamps) stampPointers.push_back(s.data());
        for (int i = 0; i < c.N; ++i) {
            canvases.emplace_back(c.X[i] * c.Y[i] + kTail, 9.0f);
            ex.push_back(c.X[i]);
            ey.push_back(c.Y[i]);
        }
        for (auto& m : canvases) canvasPointers.push_back(m.data());
        // Elements anywhere around the drawn image, some far outside, some
        // at non-integer positions, two on the same place.
        const int X = c.X[c.image], Y = c.Y[c.image];
        std::uniform_int_distribution<int> o(0, c.O - 1);
        std::uniform_int_distribution<int> px(-c.h - 2, X + c.h + 2), py(-c.h - 2, Y + c.h + 2);
        for (int k = 0; k < c.K; ++k) {
            orientation.push_back(o(rng));
            x.push_back(px(rng) + ((k % 3 == 0) ? 0.5 : 0.0));
            y.push_back(py(rng));
        }
        orientation.push_back(orientation[0]);
        x.push_back(x[0]);
        y.push_back(y[0]);
        orientation.push_back(0);
        x.push_back(-1e6);
        y.push_back(3);
    }

    void run() {
        RenderModelCall call = {};
        call.imageCount = c.N;
        call.orientationCount = c.O;
        call.positionShiftLimit = c.L;
        call.orientationShiftLimit = c.S;
        call.stampHalfSize = c.h;
        call.elementCount = static_cast<int32_t>(orientation.size());
        call.displacementX = 1;
        call.displacementY = -1;
        call.image = c.image;
        call.extentsX = ex.data();
        call.extentsY = ey.data();
        call.responseMaps = {responsePointers.data(), c.N};
        call.stamps = stampPointers.data();
        call.canvases = canvasPointers.data();
        call.elementOrientation = orientation.data();
        call.elementX = x.data();
        call.elementY = y.data();
        renderModel(call);
    }
};

std::vector<RenderCase> cases() {
    return {
        // The workload's shape, small.
        {1, 16, 3, 1, 7, 20, {60}, {45}, 0, Values::Spread},
        {2, 16, 3, 1, 7, 20, {40, 61}, {45, 33}, 1, Values::Specials},
        // Stamps narrower than a vector, one cell, a vector plus a remainder.
        {1, 4, 1, 1, 0, 15, {9}, {7}, 0, Values::Specials},
        {1, 4, 1, 1, 1, 15, {17}, {13}, 0, Values::Ties},
        {1, 6, 2, 1, 4, 15, {23}, {19}, 0, Values::Specials},
        {1, 6, 2, 1, 8, 12, {40}, {30}, 0, Values::Zeros},
        // Canvases narrower than a vector and than the stamp.
        {2, 3, 1, 0, 3, 10, {1, 5}, {1, 6}, 0, Values::Specials},
        {2, 3, 1, 0, 3, 10, {1, 5}, {1, 6}, 1, Values::Spread},
        {1, 2, 0, 0, 5, 8, {7}, {30}, 0, Values::Ties},
    };
}

TEST(FastRenderModel, MatchesThePlainLoopBitForBit) {
    const std::vector<SimdTarget> targets = fasttest::fastTargetsUnderTest();
    if (targets.empty()) GTEST_SKIP() << "on plain: the plain loops are the reference";
    unsigned seed = 501;
    for (const RenderCase& c : cases()) {
        for (int round = 0; round < 3; ++round, ++seed) {
            RenderData plain(c, seed);
            {
                fasttest::ForcedTarget force(SimdTarget::Plain);
                plain.run();
            }
            for (SimdTarget t : targets) {
                SCOPED_TRACE(testing::Message() << simdTargetName(t) << " O=" << c.O << " h=" << c.h << " X="
                                                << c.X[c.image] << " Y=" << c.Y[c.image] << " seed=" << seed);
                RenderData fast(c, seed);
                const size_t before = ownhost::liveBlockCount();
                {
                    fasttest::ForcedTarget force(t);
                    ASSERT_TRUE(force.ok());
                    fast.run();
                }
                EXPECT_EQ(ownhost::liveBlockCount(), before);
                for (size_t m = 0; m < fast.canvases.size(); ++m) {
                    EXPECT_EQ(fasttest::firstBitDifference(fast.canvases[m].data(), plain.canvases[m].data(),
                                                           fast.canvases[m].size()),
                              -1)
                        << "canvas " << m;
                }
            }
        }
    }
}

}  // namespace
