// bin_tally's fast path against its plain loops, bit for bit, for every
// instruction set this machine runs: the saturated maps, the bins and the
// count, on a table of generated calls with NaN, infinities, both zeros,
// negative values and values on bin edges, bin counts below and beyond the
// counted range, bins that start at zero, at other integers (negative, -0,
// near 2^52 and 2^53), at fractions, NaN and infinities, margins that leave
// nothing to tally, and extents from one position to several vectors plus a
// remainder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "fast_test_support.h"
#include "maputil/bin_tally.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// How the bins start.
enum class Start {
    Zeros,
    Integers,   // small integers of both signs, -0, and integers near 2^52 and 2^53
    Fractions,  // halves and other fractions, NaN and infinities among them
};

struct TallyCase {
    int N, O, X, Y, margin, B;
    double w, s;
    fasttest::Values values;
    bool edges;  // values placed so that their saturated value lands near bin edges
    Start start;
};

struct Result {
    std::vector<std::vector<double>> maps;
    std::vector<double> bins;
    int64_t count;
};

using fasttest::bitsOf;

int64_t firstDifference(const std::vector<double>& a, const std::vector<double>& b) {
    for (size_t k = 0; k < b.size(); ++k) {
        if (bitsOf(a[k]) != bitsOf(b[k])) return static_cast<int64_t>(k);
    }
    return -1;
}

class TallyData {
public:
    TallyData(const TallyCase& c, unsigned seed) : c_(c) {
        std::mt19937 rng(seed);
        const size_t count = static_cast<size_t>(std::max(c.X, 0)) * std::max(c.Y, 0);
        std::uniform_real_distribution<double> spread(-0.5, 2.5 * c.s);
        for (int k = 0; k < c.N * c.O; ++k) {
            std::vector<double> m(count + 2, 42.0);  // two cells past X * Y
            for (size_t j = 0; j < count; ++j) {
                const float drawn = fasttest::drawValue(rng, c.values);
                m[j] = (c.values == fasttest::Values::Spread) ? spread(rng) : static_cast<double>(drawn);
                // atanh(k w / s) * s saturates to about k * w, an edge.
                if (c.edges && rng() % 3 == 0) m[j] = std::atanh(std::fmod((rng() % 50) * c.w / c.s, 0.999)) * c.s;
            }
            maps_.push_back(m);
        }
        bins_.assign(static_cast<size_t>(std::max(c.B, 0)) + 2, 0.0);
        const double integers[] = {0.0, -0.0, 3.0, -7.0, 1e6, 4503599627370496.0, -4503599627370495.0,
                                   9007199254740992.0, 9007199254740990.0, 1e300};
        const double fractions[] = {0.5, -2.25, 1e-300, kNaN, kInf, -kInf, 3.0, 4503599627370495.5};
        for (double& b : bins_) {
            if (c.start == Start::Integers) b = integers[rng() % 10];
            if (c.start == Start::Fractions) b = fractions[rng() % 8];
        }
    }

    Result run(SimdTarget target) const {
        Result r{maps_, bins_, -1};
        std::vector<double*> pointers;
        for (auto& m : r.maps) pointers.push_back(m.data());
        BinTallyCall call;
        call.imageCount = c_.N;
        call.orientationCount = c_.O;
        call.margin = c_.margin;
        call.extentX = c_.X;
        call.extentY = c_.Y;
        call.binCount = c_.B;
        call.binWidth = c_.w;
        call.saturationLevel = c_.s;
        call.responseMaps = {pointers.data(), c_.N};
        call.bins = r.bins.data();
        call.count = -5;
        fasttest::ForcedTarget forced(target);
        EXPECT_TRUE(forced.ok());
        binTally(call);
        r.count = call.count;
        return r;
    }

private:
    TallyCase c_;
    std::vector<std::vector<double>> maps_;
    std::vector<double> bins_;
};

std::vector<TallyCase> cases() {
    using fasttest::Values;
    return {
        // The workload's shape, small.
        {4, 16, 37, 29, 3, 240, 6.0 / 240, 6.0, Values::Spread, true, Start::Zeros},
        {3, 4, 31, 17, 1, 64, 0.05, 3.0, Values::Specials, false, Start::Zeros},
        // Bins that do not start at zero.
        {2, 3, 23, 19, 2, 40, 0.1, 3.0, Values::Spread, true, Start::Integers},
        {2, 3, 23, 19, 2, 40, 0.1, 3.0, Values::Spread, false, Start::Fractions},
        {2, 2, 40, 30, 0, 300, 0.01, 6.0, Values::Spread, true, Start::Fractions},
        // More bins than are counted in integers.
        {2, 2, 41, 33, 1, 700, 0.003, 2.0, Values::Spread, false, Start::Integers},
        {1, 2, 35, 35, 2, 257, 0.004, 1.0, Values::Spread, true, Start::Zeros},
        // One bin; few bins, most values in the last.
        {2, 2, 13, 11, 1, 1, 0.5, 3.0, Values::Specials, false, Start::Zeros},
        {2, 2, 13, 11, 1, 3, 0.5, 3.0, Values::Ties, false, Start::Integers},
        // Extents from 1 to a few vectors plus a remainder.
        {1, 1, 1, 1, 0, 5, 0.5, 2.0, Values::Spread, false, Start::Zeros},
        {2, 1, 2, 3, 0, 5, 0.5, 2.0, Values::Specials, false, Start::Zeros},
        {3, 2, 5, 4, 1, 9, 0.3, 2.0, Values::Specials, false, Start::Integers},
        {1, 3, 9, 7, 0, 9, 0.3, 2.0, Values::Spread, true, Start::Zeros},
        {1, 2, 18, 4, 1, 9, 0.3, 2.0, Values::Ties, false, Start::Zeros},
        {2, 2, 19, 5, 0, 9, 0.3, 2.0, Values::Spread, false, Start::Fractions},
        {1, 1, 300, 3, 0, 20, 0.1, 2.0, Values::Spread, false, Start::Zeros},
        // Nothing tallied: the division by zero of the normalisation.
        {2, 2, 7, 9, 3, 6, 0.2, 2.0, Values::Spread, false, Start::Integers},
        {2, 2, 7, 9, 3, 6, 0.2, 2.0, Values::Spread, false, Start::Zeros},
        {0, 3, 7, 9, 0, 6, 0.2, 2.0, Values::Spread, false, Start::Integers},
        {2, 0, 7, 9, 0, 6, 0.2, 2.0, Values::Spread, false, Start::Fractions},
    };
}

TEST(FastBinTally, MatchesThePlainLoopsOnEveryTarget) {
    if (fasttest::fastTargetsUnderTest().empty()) GTEST_SKIP() << "on plain: the plain loops are the reference";
    const std::vector<TallyCase> all = cases();
    for (size_t n = 0; n < all.size(); ++n) {
        const TallyData data(all[n], static_cast<unsigned>(n) + 7);
        const Result want = data.run(SimdTarget::Plain);
        for (SimdTarget t : fasttest::fastTargetsUnderTest()) {
            SCOPED_TRACE(testing::Message() << simdTargetName(t) << ", case " << n);
            const Result got = data.run(t);
            for (size_t k = 0; k < want.maps.size(); ++k) {
                EXPECT_EQ(firstDifference(got.maps[k], want.maps[k]), -1) << "map " << k;
            }
            const int64_t at = firstDifference(got.bins, want.bins);
            EXPECT_EQ(at, -1) << "bin " << at << ": " << (at >= 0 ? got.bins[at] : 0) << " vs "
                              << (at >= 0 ? want.bins[at] : 0);
            EXPECT_EQ(got.count, want.count);
        }
    }
}

}  // namespace
