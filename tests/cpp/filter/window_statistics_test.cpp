// The window statistics against sums taken window by window in long double,
// the flat rule, the maps asked for, and the same bits at every thread count;
// the sum tables' one pass against their two passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "core/call_settings.h"
#include "core/worker_pool.h"
#include "filter/tile_axis.h"
#include "filter/window_statistics.h"
#include "filter/window_sums.h"

namespace {

struct Shape {
    int32_t m, n, X, Y, refX, refY;
};

struct Maps {
    std::vector<double> correlation, spread;
};

const double kUnwritten = -7.25;

std::vector<double> randomValues(int64_t count, uint32_t seed, bool integers = false) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> values(static_cast<size_t>(count));
    for (double& v : values) v = integers ? std::floor(10.0 * uniform(random)) : uniform(random);
    return values;
}

// Zero mean and unit norm, as the model's mean example.
std::vector<double> exampleOf(int32_t X, int32_t Y, uint32_t seed) {
    std::vector<double> e = randomValues(static_cast<int64_t>(X) * Y, seed);
    double mean = 0.0, norm = 0.0;
    for (double v : e) mean += v / static_cast<double>(e.size());
    for (double& v : e) norm += (v - mean) * (v - mean);
    for (double& v : e) v = norm > 0.0 ? (v - mean) / std::sqrt(norm) : 1.0;
    return e;
}

Maps statistics(const Shape& s, const std::vector<double>& image, const std::vector<double>& example,
                bool withCorrelation = true, bool withSpread = true) {
    Maps maps;
    const size_t cells = static_cast<size_t>(s.m) * static_cast<size_t>(s.n);
    maps.correlation.assign(cells + 1, kUnwritten);  // one past the map: never written
    maps.spread.assign(cells + 1, kUnwritten);
    const WindowStatisticsCall call = {s.m, s.n, s.X, s.Y, s.refX, s.refY, withCorrelation ? 1 : 0,
                                       withSpread ? 1 : 0, image.data(), withCorrelation ? example.data() : nullptr,
                                       maps.correlation.data(), maps.spread.data()};
    EXPECT_TRUE(windowStatistics(call));
    return maps;
}

// Window (i, j) summed directly in long double: its values, their squares,
// its squared deviations, its product with the example.
struct WindowSums {
    long double sum, squares, deviations, product;
};

WindowSums windowSums(const Shape& s, const std::vector<double>& image, const std::vector<double>& example,
                      int32_t i, int32_t j) {
    WindowSums w = {0, 0, 0, 0};
    for (int32_t b = 0; b < s.Y; ++b) {
        for (int32_t a = 0; a < s.X; ++a) {
            const long double v = image[(i + a) + static_cast<size_t>(s.m) * (j + b)];
            w.sum += v;
            w.squares += v * v;
            w.product += v * example[a + static_cast<size_t>(s.X) * b];
        }
    }
    const long double mean = w.sum / (static_cast<long double>(s.X) * s.Y);
    for (int32_t b = 0; b < s.Y; ++b) {
        for (int32_t a = 0; a < s.X; ++a) {
            const long double d = image[(i + a) + static_cast<size_t>(s.m) * (j + b)] - mean;
            w.deviations += d * d;
        }
    }
    return w;
}

// The correlation's products are single-precision FFTs of tiles of at
// most max(256, 2X) x max(256, 2Y) points: each errs by about eps(single)
// log2(points) of the tile's norm times the example's (1), and the tile's
// norm is at most the image's. A factor 8 over that estimate.
double productBound(const Shape& s, const std::vector<double>& image) {
    double norm = 0.0;
    for (double v : image) norm += v * v;
    const double points = static_cast<double>(std::max(256, 2 * s.X)) * std::max(256, 2 * s.Y);
    return 8 * std::numeric_limits<float>::epsilon() * (std::log2(points) + 2) * std::sqrt(norm);
}

// The spread's running sums, in double, err by about eps of the largest
// running totals, m n times the largest squared deviation, over X Y (for the
// variance). A generous factor: a wrong window is off by the variance itself.
double varianceBound(const Shape& s, const std::vector<double>& image) {
    const double mean = std::accumulate(image.begin(), image.end(), 0.0) / static_cast<double>(image.size());
    double largest = 0.0;
    for (double v : image) largest = std::max(largest, std::fabs(v - mean));
    return 64 * std::numeric_limits<double>::epsilon() * static_cast<double>(s.m) * s.n * largest * largest /
           (static_cast<double>(s.X) * s.Y);
}

// Every element against the window-by-window sums: each fitting window at
// its reference position, 0 elsewhere, nothing past the map.
void expectWindowStatistics(const Shape& s, const std::vector<double>& image, const std::vector<double>& example,
                            const Maps& maps) {
    const double pBound = productBound(s, image), vBound = varianceBound(s, image);
    const size_t cells = static_cast<size_t>(s.m) * s.n;
    ASSERT_EQ(maps.correlation[cells], kUnwritten);
    ASSERT_EQ(maps.spread[cells], kUnwritten);
    double largestSquares = 1.0;
    for (int32_t j = 0; j + s.Y <= s.n; ++j) {
        for (int32_t i = 0; i + s.X <= s.m; ++i) {
            largestSquares = std::max(largestSquares, static_cast<double>(windowSums(s, image, example, i, j).squares));
        }
    }
    for (int32_t q = 0; q < s.n; ++q) {
        for (int32_t p = 0; p < s.m; ++p) {
            const double c = maps.correlation[p + static_cast<size_t>(s.m) * q];
            const double d = maps.spread[p + static_cast<size_t>(s.m) * q];
            const int32_t i = p - (s.refX - 1), j = q - (s.refY - 1);
            SCOPED_TRACE(::testing::Message() << "element (" << p << ", " << q << ")");
            if (i < 0 || j < 0 || i + s.X > s.m || j + s.Y > s.n) {
                EXPECT_EQ(c, 0.0);
                EXPECT_EQ(d, 0.0);
                continue;
            }
            const WindowSums w = windowSums(s, image, example, i, j);
            const double cellCount = static_cast<double>(s.X) * s.Y;
            EXPECT_NEAR(d * d, static_cast<double>(w.deviations) / cellCount, vBound);
            if (w.deviations <= 1e-12 * largestSquares * 0.5) {
                EXPECT_EQ(c, 0.0) << "a flat window";
            } else if (w.deviations > 1e-12 * largestSquares * 2) {
                EXPECT_NEAR(c * std::sqrt(static_cast<double>(w.deviations)), static_cast<double>(w.product), pBound);
            }
        }
    }
}

TEST(WindowStatistics, MapsAreTheWindowByWindowSums) {
    const Shape shapes[] = {
        {30, 20, 5, 4, 3, 2},
        {1, 1, 1, 1, 1, 1},          // one window of one pixel
        {7, 9, 7, 9, 4, 5},          // one window, the whole image
        {40, 33, 1, 6, 1, 6},        // one-row windows, the reference at the last column
        {300, 97, 3, 5, 2, 5},       // many tiles down the columns
        {140, 130, 75, 75, 38, 38},  // the face model's window: one tile of 2X points would do
        {420, 90, 75, 12, 38, 1},    // two tiles of 256 rows with the window's overlap
    };
    uint32_t seed = 1;
    for (const Shape& s : shapes) {
        SCOPED_TRACE(::testing::Message() << s.m << " x " << s.n << " by " << s.X << " x " << s.Y);
        const std::vector<double> image = randomValues(static_cast<int64_t>(s.m) * s.n, seed++);
        const std::vector<double> example = exampleOf(s.X, s.Y, seed++);
        expectWindowStatistics(s, image, example, statistics(s, image, example));
    }
}

TEST(WindowStatistics, FlatWindowsHaveNoCorrelation) {
    // Small integers sum exactly: windows inside the constant block have
    // no deviation at all, and their correlation is 0 by the flat rule. (The
    // spread's values less the image's mean do not sum exactly: its
    // windows there are 0 within the bound expectWindowStatistics checks.)
    const Shape s = {40, 36, 6, 5, 3, 3};
    std::vector<double> image = randomValues(static_cast<int64_t>(s.m) * s.n, 5, true);
    for (int32_t q = 10; q < 25; ++q) {
        for (int32_t p = 8; p < 30; ++p) image[p + static_cast<size_t>(s.m) * q] = 4.0;
    }
    const std::vector<double> example = exampleOf(s.X, s.Y, 6);
    const Maps maps = statistics(s, image, example);
    expectWindowStatistics(s, image, example, maps);
    int flat = 0;
    for (int32_t j = 10; j + s.Y <= 25; ++j) {
        for (int32_t i = 8; i + s.X <= 30; ++i) {
            const size_t at = (i + s.refX - 1) + static_cast<size_t>(s.m) * (j + s.refY - 1);
            EXPECT_EQ(maps.correlation[at], 0.0);
            ++flat;
        }
    }
    EXPECT_EQ(flat, 17 * 11);
}

TEST(WindowStatistics, EachMapAloneHasTheBitsOfBoth) {
    const Shape s = {64, 70, 9, 11, 5, 6};
    const std::vector<double> image = randomValues(static_cast<int64_t>(s.m) * s.n, 7);
    const std::vector<double> example = exampleOf(s.X, s.Y, 8);
    const Maps both = statistics(s, image, example);
    const Maps correlationOnly = statistics(s, image, example, true, false);
    const Maps spreadOnly = statistics(s, image, {}, false, true);
    EXPECT_EQ(correlationOnly.correlation, both.correlation);
    EXPECT_EQ(spreadOnly.spread, both.spread);
    EXPECT_TRUE(std::all_of(correlationOnly.spread.begin(), correlationOnly.spread.end(),
                            [](double v) { return v == kUnwritten; }));
    EXPECT_TRUE(std::all_of(spreadOnly.correlation.begin(), spreadOnly.correlation.end(),
                            [](double v) { return v == kUnwritten; }));
}

TEST(WindowStatistics, WindowLargerThanTheImageGivesZeros) {
    for (const Shape& s : {Shape{5, 8, 6, 2, 3, 1}, Shape{5, 8, 2, 9, 1, 9}}) {
        const std::vector<double> image = randomValues(static_cast<int64_t>(s.m) * s.n, 9);
        const Maps maps = statistics(s, image, exampleOf(s.X, s.Y, 10));
        const size_t cells = static_cast<size_t>(s.m) * s.n;
        for (size_t k = 0; k < cells; ++k) {
            EXPECT_EQ(maps.correlation[k], 0.0);
            EXPECT_EQ(maps.spread[k], 0.0);
        }
        EXPECT_EQ(maps.correlation[cells], kUnwritten);
    }
}

TEST(WindowStatistics, EmptyImageWritesNothing) {
    const Shape s = {0, 5, 2, 2, 1, 1};
    const WindowStatisticsCall call = {s.m, s.n, s.X, s.Y, s.refX, s.refY, 1, 1, nullptr, nullptr, nullptr, nullptr};
    EXPECT_TRUE(windowStatistics(call));
}

TEST(WindowStatistics, KeptSpectraFollowTheExample) {
    // Two examples of one size, one after the other and back: each call
    // uses its own example's spectrum.
    const Shape s = {90, 80, 12, 10, 6, 5};
    const std::vector<double> image = randomValues(static_cast<int64_t>(s.m) * s.n, 11);
    const std::vector<double> first = exampleOf(s.X, s.Y, 12), second = exampleOf(s.X, s.Y, 13);
    const Maps one = statistics(s, image, first);
    const Maps two = statistics(s, image, second);
    expectWindowStatistics(s, image, second, two);
    EXPECT_NE(one.correlation, two.correlation);
    EXPECT_EQ(statistics(s, image, first).correlation, one.correlation);
}

TEST(WindowStatistics, SameBitsAtEveryThreadCount) {
    // Several tiles and several blocks of rows and columns for each pass.
    const Shape shapes[] = {{300, 290, 75, 75, 38, 38}, {400, 100, 5, 3, 5, 1}};
    setParallelWorkThreshold(0);
    for (const Shape& s : shapes) {
        ASSERT_GT(overlappingTiles(s.m - s.X + 1, s.X - 1).count, 1);
        const std::vector<double> image = randomValues(static_cast<int64_t>(s.m) * s.n, 14);
        const std::vector<double> example = exampleOf(s.X, s.Y, 15);
        setCallThreadCount(1);
        const Maps one = statistics(s, image, example);
        for (const int32_t threads : {2, 3, 8}) {
            setCallThreadCount(threads);
            const Maps many = statistics(s, image, example);
            const size_t bytes = one.correlation.size() * sizeof(double);
            EXPECT_EQ(0, std::memcmp(one.correlation.data(), many.correlation.data(), bytes)) << threads << " threads";
            EXPECT_EQ(0, std::memcmp(one.spread.data(), many.spread.data(), bytes)) << threads << " threads";
        }
    }
    setCallThreadCount(1);
    resetParallelWorkThreshold();
}

TEST(WindowSums, OnePassHasTheBitsOfTheTwoPasses) {
    // Sizes below, at and past a band of columns and a block of rows, one
    // row or column, each pair of tables alone and both; the one pass gets
    // tables of stale NaNs (it writes their zeros itself), at one thread and
    // at several with the bands waiting on each other.
    struct Case {
        int32_t m, n;
        bool plain, centred;
    };
    const Case cases[] = {{1, 1, true, true},      {7, 16, true, true},   {256, 17, true, true},
                          {300, 40, true, false},  {257, 33, false, true}, {1, 50, true, true},
                          {520, 1, true, true},    {90, 70, true, true}};
    setParallelWorkThreshold(0);
    for (const Case& c : cases) {
        const int64_t m = c.m, n = c.n, values = (m + 1) * (n + 1);
        const std::vector<double> image = randomValues(m * n, static_cast<uint32_t>(m * 31 + n), c.m % 2 == 0);
        const double mean = 0.375;
        std::vector<std::vector<double>> want(4, std::vector<double>(size_t(values), 0.0));
        auto tablesOf = [&](std::vector<std::vector<double>>& t) {
            return SumTables{c.plain ? t[0].data() : nullptr, c.plain ? t[1].data() : nullptr,
                             c.centred ? t[2].data() : nullptr, c.centred ? t[3].data() : nullptr};
        };
        fillSumTablesInTwoPasses(image.data(), c.m, c.n, mean, tablesOf(want));
        for (const int32_t threads : {1, 3, 8}) {
            SCOPED_TRACE(std::to_string(c.m) + " x " + std::to_string(c.n) + ", " + std::to_string(threads) +
                         " threads");
            setCallThreadCount(threads);
            std::vector<std::vector<double>> got(
                4, std::vector<double>(size_t(values), std::numeric_limits<double>::quiet_NaN()));
            fillSumTables(image.data(), c.m, c.n, mean, tablesOf(got));
            for (int k = 0; k < 4; ++k) {
                const bool wanted = k < 2 ? c.plain : c.centred;
                if (!wanted) continue;
                EXPECT_EQ(0, std::memcmp(want[k].data(), got[k].data(), size_t(values) * sizeof(double)))
                    << "table " << k;
            }
        }
    }
    setCallThreadCount(1);
    resetParallelWorkThreshold();
}

}  // namespace
