// equalize_f32's and equalize_f64's fast path against the plain loops, bit
// for bit, for every instruction set this machine runs, on a table of
// generated calls: extents from one index to several vectors plus a remainder
// (blocks and their borders), empty and one-index inner rectangles, margins
// and half windows of several sizes, floor fractions 0, small and >= 1, and
// maps with NaN, infinities, both zeros, ties and non-positive values (where
// the largest local mean is a zero whose sign decides the division); every
// scratch table released.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "equalize/equalize_local_energy.h"
#include "fast_test_support.h"
#include "host/own/own_host.h"

namespace {

enum class Kind {
    Responses,    // non-negative, continuous
    Specials,     // the shared generator: NaN, +-Inf, -1e10, ties, both zeros
    Ties,         // small integers and both zeros
    NonPositive,  // zeros of both signs, tiny negatives, -1: local means at or below zero
};

template <class T>
T drawValue(std::mt19937& rng, Kind kind) {
    switch (kind) {
        case Kind::Responses: {
            std::uniform_real_distribution<double> v(0.0, 3.0);
            return static_cast<T>(v(rng));
        }
        case Kind::Specials:
            return static_cast<T>(fasttest::drawValue(rng, fasttest::Values::Specials));
        case Kind::Ties:
            return static_cast<T>(fasttest::drawValue(rng, fasttest::Values::Ties));
        case Kind::NonPositive: {
            const T picks[] = {static_cast<T>(0), -static_cast<T>(0), -std::numeric_limits<T>::denorm_min(),
                               static_cast<T>(-1)};
            const unsigned p = rng() % 10;
            return picks[p < 4 ? 0 : p < 8 ? 1 : p < 9 ? 2 : 3];
        }
    }
    return 0;
}

struct EqualizeCase {
    int X, Y, M, margin, hx, hy;
    double f;
    Kind kind;
};

template <class T>
int64_t firstDifference(const std::vector<T>& got, const std::vector<T>& want) {
    // NaN bits included: a NaN local mean never divides (the floor divisor
    // takes its place), so which NaN a sum of the tables kept never reaches a
    // map, and a NaN map value divided keeps its own bits.
    for (size_t k = 0; k < want.size(); ++k) {
        if (std::memcmp(&got[k], &want[k], sizeof(T)) != 0) return static_cast<int64_t>(k);
    }
    return -1;
}

template <class T>
std::vector<std::vector<T>> equalizeOn(SimdTarget target, const EqualizeCase& c, std::vector<std::vector<T>> maps) {
    std::vector<T*> pointers;
    for (auto& m : maps) pointers.push_back(m.data());
    EqualizeCall<T> call = {};
    call.extentX = c.X;
    call.extentY = c.Y;
    call.mapCount = c.M;
    call.margin = c.margin;
    call.halfWindowX = c.hx;
    call.halfWindowY = c.hy;
    call.floorFraction = c.f;
    call.maps = {pointers.data(), c.M};
    fasttest::ForcedTarget forced(target);
    EXPECT_TRUE(forced.ok());
    const size_t before = ownhost::liveBlockCount();
    equalizeLocalEnergy(call);
    EXPECT_EQ(ownhost::liveBlockCount(), before) << "every scratch table is released";
    return maps;
}

std::vector<EqualizeCase> cases() {
    return {
        // The workload's shape, small.
        {61, 47, 16, 3, 10, 10, 0.05, Kind::Responses},
        {40, 33, 8, 1, 4, 3, 0.05, Kind::Specials},
        {37, 29, 4, 2, 3, 5, 0.2, Kind::Ties},
        // Extents from one index to a few vectors plus a remainder.
        {1, 1, 3, 1, 0, 0, 0.1, Kind::Responses},
        {3, 5, 2, 1, 0, 0, 0.1, Kind::Specials},
        {4, 4, 3, 1, 0, 0, 0.5, Kind::Ties},
        {7, 9, 5, 1, 1, 1, 0.1, Kind::Responses},
        {8, 8, 2, 1, 1, 2, 0.1, Kind::Specials},
        {9, 17, 3, 1, 2, 1, 0.3, Kind::Ties},
        {16, 15, 4, 2, 2, 2, 0.1, Kind::Responses},
        {17, 33, 3, 1, 3, 2, 0.1, Kind::Specials},
        {33, 8, 2, 1, 2, 1, 0.1, Kind::Responses},
        // Inner rectangles of one index, of one row or column, and empty ones.
        {7, 7, 3, 1, 2, 2, 0.5, Kind::Responses},
        {7, 20, 3, 1, 2, 2, 0.5, Kind::Specials},
        {20, 7, 3, 1, 2, 2, 0.5, Kind::Ties},
        {6, 30, 3, 1, 2, 2, 0.5, Kind::Responses},
        {30, 4, 3, 2, 0, 1, 0.5, Kind::Responses},
        // Floor fractions 0 and >= 1; no map at all.
        {25, 21, 5, 1, 2, 3, 0.0, Kind::Responses},
        {25, 21, 5, 1, 2, 3, 1.5, Kind::Ties},
        {25, 21, 0, 1, 2, 3, 0.1, Kind::Responses},
        // Local means at or below zero: the largest may be either zero.
        {23, 19, 4, 1, 1, 1, 0.5, Kind::NonPositive},
        {12, 10, 2, 1, 0, 0, 0.5, Kind::NonPositive},
        {31, 27, 3, 2, 2, 2, 0.0, Kind::NonPositive},
    };
}

template <class T>
void compareAll() {
    const std::vector<EqualizeCase> all = cases();
    for (size_t n = 0; n < all.size(); ++n) {
        const EqualizeCase& c = all[n];
        for (unsigned seed = 1; seed <= 3; ++seed) {
            std::mt19937 rng(static_cast<unsigned>(100 * n) + seed);
            std::vector<std::vector<T>> maps(static_cast<size_t>(c.M));
            for (auto& m : maps) {
                m.resize(static_cast<size_t>(c.X) * c.Y + 3);  // three cells past X * Y
                for (T& v : m) v = drawValue<T>(rng, c.kind);
            }
            const std::vector<std::vector<T>> want = equalizeOn(SimdTarget::Plain, c, maps);
            for (SimdTarget t : fasttest::fastTargetsUnderTest()) {
                SCOPED_TRACE(testing::Message() << simdTargetName(t) << ", case " << n << ", seed " << seed);
                const std::vector<std::vector<T>> got = equalizeOn(t, c, maps);
                for (size_t m = 0; m < want.size(); ++m) {
                    EXPECT_EQ(firstDifference(got[m], want[m]), -1) << "map " << m;
                }
            }
        }
    }
}

TEST(FastEqualize, SingleMatchesThePlainLoopsOnEveryTarget) {
    if (fasttest::fastTargetsUnderTest().empty()) GTEST_SKIP() << "on plain: the plain loops are the reference";
    compareAll<float>();
}

TEST(FastEqualize, DoubleMatchesThePlainLoopsOnEveryTarget) {
    if (fasttest::fastTargetsUnderTest().empty()) GTEST_SKIP() << "on plain: the plain loops are the reference";
    compareAll<double>();
}

// A largest local mean of zero: its sign, which the division by the floor
// value passes on to infinities, is that of the first zero in the plain scan
// order (x outer, y inner). Here the first inner index is negative, the next
// one along y is +0 and the rest of the first row along x is -0, so a
// maximum taken lane by lane along y meets a -0 first.
template <class T>
void zeroLargestFixture() {
    const EqualizeCase c = {12, 12, 2, 1, 0, 0, 0.5, Kind::NonPositive};
    const T tiny = -std::numeric_limits<T>::denorm_min();  // a local mean of tiny / 2: -0
    std::vector<std::vector<T>> maps(2, std::vector<T>(static_cast<size_t>(c.X) * c.Y, tiny));
    maps[1].assign(maps[1].size(), static_cast<T>(0));
    auto at = [&](int m, int x, int y) -> T& { return maps[m][x + c.X * y]; };
    at(0, 1, 1) = 4 * tiny;            // the first inner index: negative (sums of tiny values stay exact)
    at(0, 1, 2) = static_cast<T>(0);   // the next along y: +0
    const std::vector<std::vector<T>> want = equalizeOn(SimdTarget::Plain, c, maps);
    // The fixture does what it says: the plain loop divides by +0 (times f).
    ASSERT_EQ(want[0][1 + c.X * 1], -std::numeric_limits<T>::infinity());
    for (SimdTarget t : fasttest::fastTargetsUnderTest()) {
        SCOPED_TRACE(simdTargetName(t));
        const std::vector<std::vector<T>> got = equalizeOn(t, c, maps);
        for (size_t m = 0; m < want.size(); ++m) EXPECT_EQ(firstDifference(got[m], want[m]), -1) << "map " << m;
    }
}

TEST(FastEqualize, ALargestMeanOfZeroTakesTheSignOfTheFirstZeroInScanOrder) {
    if (fasttest::fastTargetsUnderTest().empty()) GTEST_SKIP() << "on plain: the plain loops are the reference";
    zeroLargestFixture<float>();
    zeroLargestFixture<double>();
}

}  // namespace
