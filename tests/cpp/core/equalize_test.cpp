// Local energy equalization in both working types, against a brute-force
// reference: each window summed directly (exact for the small integer maps
// used here, so it must agree with the summed-area table), and every border
// index given the local mean of its nearest inner index by clamping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "equalize/equalize_local_energy.h"
#include "host/own/own_host.h"

namespace {

template <class T>
struct Maps {
    int X, Y, M;
    std::vector<std::vector<T>> values;  // M maps of X * Y, column-major
    std::vector<T*> pointers;

    Maps(int x, int y, int m) : X(x), Y(y), M(m), values(static_cast<size_t>(m), std::vector<T>(x * y)) {
        for (auto& map : values) pointers.push_back(map.data());
    }
    T& at(int m, int x, int y) { return values[m][x + X * y]; }

    // Small integers from lo to hi: every sum of them is exact in both types.
    void fillRandom(unsigned seed, int lo, int hi) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> value(lo, hi);
        for (auto& map : values) {
            for (T& v : map) v = static_cast<T>(value(rng));
        }
    }

    void equalize(int margin, int hx, int hy, double f) {
        EqualizeCall<T> call;
        call.extentX = X;
        call.extentY = Y;
        call.mapCount = M;
        call.margin = margin;
        call.halfWindowX = hx;
        call.halfWindowY = hy;
        call.floorFraction = f;
        call.maps = {pointers.data(), M};
        const size_t before = ownhost::liveBlockCount();
        equalizeLocalEnergy(call);
        EXPECT_EQ(ownhost::liveBlockCount(), before) << "every scratch table is released";
    }
};

// The local mean of inner index (x, y): the window summed directly, then the
// three divisions in double, rounded once to T.
template <class T>
T directLocalMean(Maps<T>& maps, int x, int y, int hx, int hy) {
    double sum = 0.0;
    for (int u = x - hx; u <= x + hx; ++u) {
        for (int v = y - hy; v <= y + hy; ++v) {
            for (int m = 0; m < maps.M; ++m) sum += maps.at(m, u, v);
        }
    }
    return static_cast<T>(sum / (2 * hx + 1) / (2 * hy + 1) / maps.M);
}

template <class T>
std::vector<std::vector<T>> reference(Maps<T> maps, int margin, int hx, int hy, double f) {
    const int xs = hx + margin, xe = maps.X - hx - margin;
    const int ys = hy + margin, ye = maps.Y - hy - margin;
    if (xs >= xe || ys >= ye) return maps.values;
    T largest = static_cast<T>(-1e10);
    for (int x = xs; x < xe; ++x) {
        for (int y = ys; y < ye; ++y) largest = std::max(largest, directLocalMean(maps, x, y, hx, hy));
    }
    const double t = static_cast<double>(largest) * f;
    std::vector<std::vector<T>> out = maps.values;
    for (int x = 0; x < maps.X; ++x) {
        for (int y = 0; y < maps.Y; ++y) {
            const T mean = directLocalMean(maps, std::clamp(x, xs, xe - 1), std::clamp(y, ys, ye - 1), hx, hy);
            const T divisor = static_cast<double>(mean) > t ? mean : static_cast<T>(t);
            for (int m = 0; m < maps.M; ++m) out[m][x + maps.X * y] = maps.at(m, x, y) / divisor;
        }
    }
    return out;
}

template <class T>
void expectSameBits(const std::vector<std::vector<T>>& got, const std::vector<std::vector<T>>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t m = 0; m < got.size(); ++m) {
        for (size_t k = 0; k < got[m].size(); ++k) {
            ASSERT_EQ(std::memcmp(&got[m][k], &want[m][k], sizeof(T)), 0)
                << "map " << m << " element " << k << ": got " << got[m][k] << ", want " << want[m][k];
        }
    }
}

template <class T>
class Equalize : public testing::Test {};
using WorkingTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(Equalize, WorkingTypes);

struct Case {
    const char* what;
    int X, Y, M, margin, hx, hy;
    double f;
    int lo, hi;  // range of the integer map values
};

TYPED_TEST(Equalize, MatchesTheDirectReference) {
    const std::vector<Case> cases = {
        {"6 x 6 border example", 6, 6, 2, 1, 1, 1, 0.0, 1, 9},
        {"wider margin, flat window along y", 11, 8, 3, 2, 1, 0, 0.3, 0, 9},
        {"windows of different sizes", 17, 13, 4, 1, 2, 3, 0.5, 0, 20},
        {"one inner index, f below 1", 5, 3, 2, 1, 1, 0, 0.5, 1, 9},
        {"one inner index, f above 1", 5, 3, 2, 1, 1, 0, 1.5, 1, 9},
        {"f = 1: all ties with G take t", 9, 9, 2, 1, 1, 1, 1.0, 0, 9},
        {"f above 1: one global divisor", 9, 10, 3, 1, 1, 2, 2.5, 1, 9},
        {"negative values and local means", 10, 9, 3, 1, 1, 1, 0.2, -9, 9},
        {"all local means negative", 9, 8, 2, 1, 1, 1, 0.5, -9, -1},
        {"negative f", 8, 8, 1, 1, 1, 1, -0.5, 0, 9},
        {"one map", 7, 12, 1, 1, 0, 2, 0.1, 0, 5},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Maps<TypeParam> maps(c.X, c.Y, c.M);
        maps.fillRandom(seed++, c.lo, c.hi);
        const auto want = reference(maps, c.margin, c.hx, c.hy, c.f);
        maps.equalize(c.margin, c.hx, c.hy, c.f);
        expectSameBits(maps.values, want);
    }
}

TYPED_TEST(Equalize, BorderIndexTakesTheNearestInnerLocalMean) {
    // hx = hy = margin = 1 on 6 x 6: the inner rectangle is 2..3 on both axes
    // and index (0, 5) takes L[2][3], the mean of the 3 x 3 window at (2, 3).
    Maps<TypeParam> maps(6, 6, 1);
    for (int k = 0; k < 36; ++k) maps.values[0][k] = static_cast<TypeParam>(k + 1);
    double window = 0.0;
    for (int x = 1; x <= 3; ++x) {
        for (int y = 2; y <= 4; ++y) window += x + 6 * y + 1;
    }
    const TypeParam mean = static_cast<TypeParam>(window / 3 / 3 / 1);
    const TypeParam corner = maps.at(0, 0, 5);
    maps.equalize(1, 1, 1, 0.0);
    EXPECT_EQ(maps.at(0, 0, 5), static_cast<TypeParam>(corner / mean));
}

TYPED_TEST(Equalize, OneInnerIndexGivesOneDivisorEverywhere) {
    // X = 2(hx + margin) + 1, Y = 2(hy + margin) + 1: L is the same at every
    // index and G = L; f = 0.75 divides by L, f = 1.25 by f * L rounded to T.
    for (const double f : {0.75, 1.25}) {
        Maps<TypeParam> maps(7, 5, 2);
        maps.fillRandom(7, 1, 9);
        const TypeParam L = directLocalMean(maps, 3, 2, 2, 1);
        const TypeParam divisor = f < 1 ? L : static_cast<TypeParam>(static_cast<double>(L) * f);
        std::vector<std::vector<TypeParam>> want = maps.values;
        for (auto& map : want) {
            for (TypeParam& v : map) v = v / divisor;
        }
        maps.equalize(1, 2, 1, f);
        expectSameBits(maps.values, want);
    }
}

TYPED_TEST(Equalize, ZeroFloorWithZeroLocalMeansLeavesInfinitiesAndNaN) {
    // f = 0 and a zero left half: zero values over a zero mean become NaN, the
    // border column x = 0 copies those zero means, so its 1s become +Inf.
    Maps<TypeParam> maps(8, 6, 1);
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 6; ++y) maps.at(0, x, y) = x >= 4 ? 2 : 0;
    }
    maps.at(0, 0, 3) = 1;
    maps.equalize(1, 1, 1, 0.0);
    EXPECT_TRUE(std::isinf(maps.at(0, 0, 3)) && maps.at(0, 0, 3) > 0);
    EXPECT_TRUE(std::isnan(maps.at(0, 1, 1)));
    EXPECT_TRUE(std::isnan(maps.at(0, 2, 3)));
    EXPECT_EQ(maps.at(0, 7, 5), 1);  // a window of 2s: 2 / 2
}

TYPED_TEST(Equalize, EmptyInnerRectangleOrNoMapsChangesNothing) {
    struct Empty {
        const char* what;
        int X, Y, M, margin, hx, hy;
    };
    const std::vector<Empty> cases = {
        {"X = 2 (hx + margin)", 6, 20, 2, 1, 2, 1},
        {"Y = 2 (hy + margin)", 20, 4, 2, 2, 1, 0},
        {"one index", 1, 1, 3, 1, 0, 0},
        {"a margin wider than the maps", 9, 9, 1, 100, 0, 0},
        {"no maps", 9, 9, 0, 1, 1, 1},
    };
    for (const Empty& c : cases) {
        SCOPED_TRACE(c.what);
        Maps<TypeParam> maps(c.X, c.Y, c.M);
        maps.fillRandom(3, -5, 5);
        if (c.M > 0) maps.values[0][0] = -0.0;
        const auto before = maps.values;
        maps.equalize(c.margin, c.hx, c.hy, 0.5);
        expectSameBits(maps.values, before);
    }
}

TYPED_TEST(Equalize, ValuesBeyondTheFirstXYAreLeftAlone) {
    Maps<TypeParam> maps(6, 6, 2);
    maps.fillRandom(11, 1, 9);
    for (auto& map : maps.values) map.push_back(77);
    maps.pointers = {maps.values[0].data(), maps.values[1].data()};
    maps.equalize(1, 1, 1, 0.1);
    EXPECT_EQ(maps.values[0][36], 77);
    EXPECT_EQ(maps.values[1][36], 77);
}

}  // namespace
