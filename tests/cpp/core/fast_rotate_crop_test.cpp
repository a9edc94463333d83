// rotate_crop's fast path against its plain loop, bit for bit, for every
// instruction set this machine runs, on a table of generated geometries:
// patch widths from one cell to several vectors plus a remainder, patches
// inside, across and outside the source, angles with halfway positions and
// far-away centres where the order of the sums decides the cell, and sources
// holding every kind of bit pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "fast_test_support.h"
#include "maputil/rotate_crop.h"

namespace {

constexpr uint32_t kSentinel = 0xDEADBEEFu;
constexpr int kTail = 3;

struct Geometry {
    int A, B, P, Q, W, H, SW, SH;
    double angle;
};

std::vector<uint32_t> resampleOn(SimdTarget target, const Geometry& g, const std::vector<uint32_t>& source) {
    std::vector<uint32_t> patch(static_cast<size_t>(std::max(g.W, 0)) * std::max(g.H, 0) + kTail, kSentinel);
    fasttest::ForcedTarget forced(target);
    EXPECT_TRUE(forced.ok());
    const RotateCropCall call = {patch.data(), source.data(), g.A, g.B, g.P, g.Q, g.W, g.H, g.SW, g.SH, g.angle};
    rotateCrop(call);
    return patch;
}

// Within the limits of rotateCrop: every offset and reached position fits 32 bits.
bool withinLimits(const Geometry& g) {
    if (g.W < 1 || g.H < 1) return true;
    const RotateCropCall call = {nullptr, nullptr, g.A, g.B, g.P, g.Q, g.W, g.H, g.SW, g.SH, g.angle};
    const SourceReach r = rotatedSourceReach(call);
    const double lo = -2147483648.0, hi = 2147483647.0;
    return r.lowX >= lo && r.highX <= hi && r.lowY >= lo && r.highY <= hi;
}

std::vector<Geometry> geometries() {
    const double kPi = 3.141592653589793;
    const double halfway = std::asin(0.5);  // sine exactly 0.5: halfway positions for odd dy
    std::vector<Geometry> g = {
        // The benchmark's shape, small: inside, rotated.
        {40, 40, 13, 13, 25, 25, 80, 80, 0.3},
        // Widths from 1 to a few vectors plus a remainder.
        {9, 9, 1, 1, 1, 5, 20, 20, 0.3},
        {9, 9, 2, 3, 3, 4, 20, 20, -0.7},
        {9, 9, 2, 2, 4, 4, 20, 20, 1.1},
        {9, 9, 3, 3, 7, 3, 20, 20, 2.5},
        {9, 9, 4, 4, 8, 6, 20, 20, 0.3},
        {9, 9, 5, 5, 9, 2, 20, 20, -2.9},
        {9, 9, 8, 1, 15, 3, 20, 20, 0.01},
        {9, 9, 8, 2, 16, 4, 20, 20, kPi / 2},
        {9, 9, 9, 3, 17, 5, 20, 20, kPi},
        {12, 12, 16, 2, 31, 3, 25, 25, 0.5},
        {12, 12, 17, 3, 33, 7, 25, 25, -0.5},
        // Plain crops and halfway positions.
        {10, 10, 6, 6, 11, 11, 20, 20, 0.0},
        {5, 6, 3, 4, 13, 7, 10, 12, halfway},
        {5, 6, 9, 4, 19, 9, 10, 12, -halfway},
        // Across the border, larger than the source, entirely outside.
        {1, 1, 10, 10, 20, 20, 6, 7, 0.4},
        {3, 3, 20, 20, 41, 41, 7, 5, 0.8},
        {500, 500, 5, 5, 10, 10, 20, 20, 0.2},
        {-50, 3, 5, 5, 17, 10, 20, 20, -1.3},
        // One-row and one-column sources, and empty ones.
        {1, 5, 4, 4, 9, 9, 1, 9, 0.3},
        {5, 1, 4, 4, 9, 9, 9, 1, -0.3},
        {5, 5, 4, 4, 9, 9, 0, 9, 0.3},
        {5, 5, 4, 4, 9, 9, 9, -1, 0.3},
        // Far-away centres: large products, where the order of the sums decides.
        {-1140676908, -960778904, -1491388588, 8, 8, 8, 20, 20, -0.7},
        {1000000000, -1000000000, 900000000, -900000000, 19, 6, 30, 30, 0.25},
        // Empty patches.
        {5, 5, 1, 1, 0, 4, 9, 9, 0.3},
        {5, 5, 1, 1, 4, 0, 9, 9, 0.3},
    };
    // Random geometries around sources of a few vectors.
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> extent(1, 40), centre(-10, 50);
    std::uniform_real_distribution<double> angle(-7.0, 7.0);
    for (int k = 0; k < 40; ++k) {
        g.push_back({centre(rng), centre(rng), centre(rng) / 2, centre(rng) / 2, extent(rng), extent(rng) / 4 + 1,
                     extent(rng), extent(rng), angle(rng)});
    }
    return g;
}

TEST(FastRotateCrop, MatchesThePlainLoopOnEveryTarget) {
    if (fasttest::fastTargetsUnderTest().empty()) GTEST_SKIP() << "on plain: the plain loops are the reference";
    std::mt19937 rng(29);
    const uint32_t special[] = {0x7FC00001u, 0xFFA00002u, 0x80000000u, 0x00000000u,
                                0x7F800000u, 0xFF800000u, 0x00000001u, 0x7F800001u};
    for (const Geometry& g : geometries()) {
        ASSERT_TRUE(withinLimits(g)) << "geometry outside the limits";
        const size_t cells = static_cast<size_t>(std::max(g.SW, 0)) * std::max(g.SH, 0);
        std::vector<uint32_t> source(cells + 1);
        for (uint32_t& v : source) v = (rng() % 4 == 0) ? special[rng() % 8] : static_cast<uint32_t>(rng());
        const std::vector<uint32_t> want = resampleOn(SimdTarget::Plain, g, source);
        for (SimdTarget t : fasttest::fastTargetsUnderTest()) {
            SCOPED_TRACE(std::string(simdTargetName(t)) + " W=" + std::to_string(g.W) + " H=" +
                         std::to_string(g.H) + " angle=" + std::to_string(g.angle));
            EXPECT_EQ(resampleOn(t, g, source), want);
        }
    }
}

}  // namespace
