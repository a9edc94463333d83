// mirror_columns' fast path against its plain loop, bit for bit, for every
// instruction set this machine runs: every bit pattern (NaN payloads, both
// zeros, infinities), extents from one element to several vectors plus a
// remainder, and outputs with a sentinel tail that must stay untouched.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fast_test_support.h"
#include "maputil/mirror_columns.h"

namespace {

constexpr uint32_t kSentinel = 0xDEADBEEFu;
constexpr int kTail = 5;

std::vector<uint32_t> mirrorOn(SimdTarget target, const std::vector<uint32_t>& matrix, int R, int C) {
    const size_t cells = (R > 0 && C > 0) ? static_cast<size_t>(R) * C : 0;
    std::vector<uint32_t> out(cells + kTail, kSentinel);
    fasttest::ForcedTarget forced(target);
    EXPECT_TRUE(forced.ok());
    const MirrorColumnsCall call = {out.data(), matrix.data(), R, C};
    mirrorColumns(call);
    return out;
}

TEST(FastMirrorColumns, MatchesThePlainLoopOnEveryTarget) {
    struct Extent {
        int R, C;
    };
    const std::vector<Extent> extents = {{1, 1},  {1, 9},  {2, 1},   {3, 2},   {4, 4},  {7, 3},  {8, 5},
                                         {9, 6},  {15, 2}, {16, 7},  {17, 4},  {31, 3}, {33, 9}, {64, 1},
                                         {65, 2}, {0, 5},  {5, 0},   {-3, 4},  {4, -2}, {1000, 3}};
    if (fasttest::fastTargetsUnderTest().empty()) GTEST_SKIP() << "on plain: the plain loops are the reference";
    std::mt19937 rng(17);
    // Random bit patterns mixed with the special ones.
    const uint32_t special[] = {0x7FC00001u, 0xFFA00002u, 0x80000000u, 0x00000000u,
                                0x7F800000u, 0xFF800000u, 0x00000001u, 0x7F800001u};
    for (const Extent& e : extents) {
        const size_t cells = (e.R > 0 && e.C > 0) ? static_cast<size_t>(e.R) * e.C : 0;
        std::vector<uint32_t> matrix(cells + kTail);
        for (uint32_t& v : matrix) v = (rng() % 4 == 0) ? special[rng() % 8] : static_cast<uint32_t>(rng());
        const std::vector<uint32_t> want = mirrorOn(SimdTarget::Plain, matrix, e.R, e.C);
        for (SimdTarget t : fasttest::fastTargetsUnderTest()) {
            SCOPED_TRACE(std::string(simdTargetName(t)) + " R=" + std::to_string(e.R) + " C=" + std::to_string(e.C));
            EXPECT_EQ(mirrorOn(t, matrix, e.R, e.C), want);
        }
    }
}

}  // namespace
