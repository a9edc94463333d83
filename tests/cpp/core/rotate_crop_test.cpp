// Rotated resampling on small hand-made sources: plain crops, quarter turns,
// the centre, halfway rounding, borders, empty extents, bit-exact copies, and
// the exactness of the reach that the adapter checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "maputil/rotate_crop.h"

namespace {

const uint32_t kSentinel = 0xDEADBEEFu;
const double kPi = 3.141592653589793;  // the double nearest pi

// A source whose cell (x, y) holds 1000 * x + y, so a value names its cell.
std::vector<uint32_t> namedSource(int SW, int SH) {
    std::vector<uint32_t> s(static_cast<size_t>(SW) * SH);
    for (int x = 1; x <= SW; ++x) {
        for (int y = 1; y <= SH; ++y) s[(x - 1) + SW * (y - 1)] = 1000u * x + y;
    }
    return s;
}

uint32_t named(int x, int y, int SW, int SH) {
    return (x >= 1 && x <= SW && y >= 1 && y <= SH) ? 1000u * x + y : 0u;
}

struct Geometry {
    int A, B, P, Q, W, H, SW, SH;
};

// Runs the kernel on a named source into a patch with two sentinel cells
// beyond W * H.
std::vector<uint32_t> resample(const Geometry& g, double angle) {
    const std::vector<uint32_t> source = namedSource(g.SW, g.SH);
    std::vector<uint32_t> patch(static_cast<size_t>(g.W) * g.H + 2, kSentinel);
    RotateCropCall call = {patch.data(), source.data(), g.A, g.B, g.P, g.Q, g.W, g.H, g.SW, g.SH, angle};
    rotateCrop(call);
    return patch;
}

// cell (x, y) of the patch must hold the source cell want(dx, dy).
template <class Want>
void expectCells(const std::vector<uint32_t>& patch, const Geometry& g, Want want) {
    for (int x = 1; x <= g.W; ++x) {
        for (int y = 1; y <= g.H; ++y) {
            const auto [sx, sy] = want(x - g.P, y - g.Q);
            ASSERT_EQ(patch[(x - 1) + g.W * (y - 1)], named(sx, sy, g.SW, g.SH)) << "cell " << x << "," << y;
        }
    }
    EXPECT_EQ(patch[g.W * g.H], kSentinel);
    EXPECT_EQ(patch[g.W * g.H + 1], kSentinel);
}

TEST(RotateCrop, QuarterTurnsMoveWholeCells) {
    const std::vector<Geometry> geometries = {
        {5, 6, 2, 3, 4, 5, 9, 10},     // inside
        {1, 1, 3, 3, 5, 5, 6, 7},      // centred on the source corner: partly outside
        {4, 4, 4, 4, 12, 11, 7, 6},    // patch larger than the source
        {-20, 40, 2, 2, 4, 3, 8, 8},   // wholly outside
        {3, 2, -5, 9, 6, 4, 10, 10},   // patch centre outside the patch
    };
    for (const Geometry& g : geometries) {
        SCOPED_TRACE(testing::Message() << "A=" << g.A << " B=" << g.B << " P=" << g.P << " Q=" << g.Q);
        // 0: a translated crop.
        expectCells(resample(g, 0.0), g, [&](int dx, int dy) { return std::pair(g.A + dx, g.B + dy); });
        // The double nearest pi/2 (cosine about 6.1e-17, sine 1): a quarter turn.
        expectCells(resample(g, kPi / 2), g, [&](int dx, int dy) { return std::pair(g.A + dy, g.B - dx); });
        // The double nearest pi: a half turn.
        expectCells(resample(g, kPi), g, [&](int dx, int dy) { return std::pair(g.A - dx, g.B - dy); });
    }
    // A patch wholly outside is all zero (and nothing beyond it is touched).
    const Geometry outside = {-20, 40, 2, 2, 4, 3, 8, 8};
    const std::vector<uint32_t> patch = resample(outside, 0.7);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(patch[k], 0u);
    EXPECT_EQ(patch[12], kSentinel);
}

TEST(RotateCrop, PatchCentreTakesTheSourceCentreAtAnyAngle) {
    const Geometry g = {7, 5, 3, 4, 6, 7, 12, 9};
    for (const double angle : {0.0, 0.3, -1.2, 2.5, kPi, 4.0, 100.0, -1e6, 1e15}) {
        SCOPED_TRACE(angle);
        const std::vector<uint32_t> patch = resample(g, angle);
        EXPECT_EQ(patch[(g.P - 1) + g.W * (g.Q - 1)], named(g.A, g.B, g.SW, g.SH));
    }
}

TEST(RotateCrop, HalfwayGoesToTheHigherCell) {
    // At this angle the sine is exactly 0.5, so along x = P the source x
    // coordinate A + dy / 2 lands halfway between two cells for odd dy.
    const double angle = std::asin(0.5);
    ASSERT_EQ(std::sin(angle), 0.5);
    const Geometry g = {5, 6, 3, 4, 5, 7, 10, 12};
    const std::vector<uint32_t> patch = resample(g, angle);
    auto at = [&](int x, int y) { return patch[(x - 1) + g.W * (y - 1)]; };
    // dy = 1: x 5.5 -> 6; y 6 + 0.866 -> 7.
    EXPECT_EQ(at(3, 5), named(6, 7, g.SW, g.SH));
    // dy = -1: x 4.5 -> 5; y 6 - 0.866 -> 5.
    EXPECT_EQ(at(3, 3), named(5, 5, g.SW, g.SH));
    // dy = 3: x 6.5 -> 7; y 6 + 2.598 -> 9.
    EXPECT_EQ(at(3, 7), named(7, 9, g.SW, g.SH));
    // dy = -3: x 3.5 -> 4; y 6 - 2.598 -> 3.
    EXPECT_EQ(at(3, 1), named(4, 3, g.SW, g.SH));
}

TEST(RotateCrop, SumsRunInTheirFixedOrder) {
    // Far from the patch centre the products are large, and the order of the
    // sums decides a cell. x: ((dx c + A) + dy s) gives 8 where summing
    // dy s + A first, or the two products first, gives 9. y: ((B - dx s) +
    // dy c) gives 9 where B + dy c first, or the products first, gives 10.
    struct Case {
        Geometry g;
        double angle;
        int x, y, sx, sy;
    };
    const std::vector<Case> cases = {
        {{-1140676908, -960778904, -1491388588, 8, 8, 8, 20, 20}, -0.7, 8, 7, 8, 7},
        {{-628605471, 978995036, -1163432894, 5, 8, 8, 20, 20}, 1.0, 6, 8, 10, 9},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> patch = resample(c.g, c.angle);
        EXPECT_EQ(patch[(c.x - 1) + c.g.W * (c.y - 1)], named(c.sx, c.sy, c.g.SW, c.g.SH)) << "angle " << c.angle;
    }
}

TEST(RotateCrop, CopiesEveryBitPattern) {
    // NaNs with payloads, both zeros, infinities, a subnormal, int32 extremes.
    const std::vector<uint32_t> special = {0x7FC00001u, 0xFFA00002u, 0x80000000u, 0x00000000u, 0x7F800000u,
                                           0xFF800000u, 0x00000001u, 0x80000001u, 0xFFFFFFFFu, 0x7FFFFFFFu,
                                           0x7F800001u, 0x3F800000u};
    std::vector<uint32_t> patch(12, kSentinel);
    // 4 x 3 from 4 x 3, centre to centre, no rotation: an exact copy.
    RotateCropCall call = {patch.data(), special.data(), 2, 2, 2, 2, 4, 3, 4, 3, 0.0};
    rotateCrop(call);
    EXPECT_EQ(patch, special);
    // Half a turn about the middle of a 3 x 3 block reverses it.
    const std::vector<uint32_t> block(special.begin(), special.begin() + 9);
    std::vector<uint32_t> turned(9, kSentinel);
    call = {turned.data(), block.data(), 2, 2, 2, 2, 3, 3, 3, 3, kPi};
    rotateCrop(call);
    EXPECT_EQ(turned, std::vector<uint32_t>(block.rbegin(), block.rend()));
}

TEST(RotateCrop, EmptyExtents) {
    // W or H below 1: nothing is written; the arrays are not even touched.
    for (const auto& [W, H] : {std::pair(0, 5), std::pair(5, 0), std::pair(-3, 4), std::pair(-2, -2)}) {
        RotateCropCall call = {nullptr, nullptr, 1, 1, 1, 1, W, H, 4, 4, 0.5};
        rotateCrop(call);
    }
    // SW or SH below 1: the source is never read and the patch becomes zero.
    for (const auto& [SW, SH] : {std::pair(0, 5), std::pair(5, 0), std::pair(-1, -1)}) {
        std::vector<uint32_t> patch(6, kSentinel);
        RotateCropCall call = {patch.data(), nullptr, 1, 1, 1, 1, 2, 2, SW, SH, 0.0};
        rotateCrop(call);
        EXPECT_EQ(patch, (std::vector<uint32_t>{0, 0, 0, 0, kSentinel, kSentinel}));
    }
}

TEST(RotateCrop, ReachIsTheExactExtremeOverTheCells) {
    // The corners must give the extremes that a scan of every cell finds.
    const std::vector<Geometry> geometries = {
        {200, 200, 125, 125, 250, 250, 400, 400}, {0, 0, 1, 1, 7, 3, 1, 1}, {-5, 9, 40, -2, 13, 17, 1, 1},
        {2147483000, -2147483000, 3, 3, 9, 8, 1, 1}};
    for (const Geometry& g : geometries) {
        for (const double angle : {0.0, 0.3, kPi / 2, 2.0, kPi, -0.8, 5.5}) {
            SCOPED_TRACE(testing::Message() << "A=" << g.A << " angle " << angle);
            const RotateCropCall call = {nullptr, nullptr, g.A, g.B, g.P, g.Q, g.W, g.H, g.SW, g.SH, angle};
            const SourceReach reach = rotatedSourceReach(call);
            const double c = std::cos(angle), s = std::sin(angle);
            double lowX = HUGE_VAL, highX = -HUGE_VAL, lowY = HUGE_VAL, highY = -HUGE_VAL;
            for (int x = 1; x <= g.W; ++x) {
                for (int y = 1; y <= g.H; ++y) {
                    const double sx = rotatedSourceX(x - g.P, y - g.Q, c, s, g.A);
                    const double sy = rotatedSourceY(x - g.P, y - g.Q, c, s, g.B);
                    lowX = std::min(lowX, sx), highX = std::max(highX, sx);
                    lowY = std::min(lowY, sy), highY = std::max(highY, sy);
                }
            }
            EXPECT_EQ(reach.lowX, lowX);
            EXPECT_EQ(reach.highX, highX);
            EXPECT_EQ(reach.lowY, lowY);
            EXPECT_EQ(reach.highY, highY);
        }
    }
    // A plain crop reaches exactly A + (1 - P) .. A + (W - P).
    const RotateCropCall crop = {nullptr, nullptr, 10, 20, 4, 5, 9, 6, 1, 1, 0.0};
    const SourceReach r = rotatedSourceReach(crop);
    EXPECT_EQ(r.lowX, 7.0);
    EXPECT_EQ(r.highX, 15.0);
    EXPECT_EQ(r.lowY, 16.0);
    EXPECT_EQ(r.highY, 21.0);
}

}  // namespace
