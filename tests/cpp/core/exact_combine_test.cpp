// The combination rules of chunked jobs against the one-thread loops they
// replace: n additions of 1.0 onto a bin, and the first-maximum reduction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/exact_combine.h"

namespace {

uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

double loopOfOnes(double value, int64_t count) {
    volatile double v = value;  // one rounded addition at a time
    for (int64_t k = 0; k < count; ++k) v = v + 1.0;
    return v;
}

TEST(AddOnes, MatchesTheLoopOnAwkwardStarts) {
    const double p52 = 4503599627370496.0, p53 = 9007199254740992.0;
    const double starts[] = {
        0.0, -0.0, 1.0, 0.5, 0.3, 0.1, 1.0 / 3.0, 0.7, 1.9999999999999998, 2.5, 1023.7, 1e-300, 5e-324, -5e-324,
        -0.3, -0.5, -1.0, -2.5, -3.0, -1023.7, -1e-300, p52 - 0.5, p52 - 1.0, p52 + 1.0, p53 - 3.0, p53 - 1.0, p53,
        p53 + 2.0, p53 + 4.0, -p53, -(p53 + 2.0), -(p53 + 4.0), 2.0 * p53 + 4.0, 3e15 + 0.25, -3e15 - 0.75, 1e300,
        -1e300, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
    const int64_t counts[] = {0, 1, 2, 3, 7, 100, 4097, 100000, 3000000};
    for (double start : starts) {
        for (int64_t count : counts) {
            const double expected = loopOfOnes(start, count);
            const double got = addOnes(start, count);
            EXPECT_EQ(bitsOf(got), bitsOf(expected))
                << "start " << start << " (bits " << std::hex << bitsOf(start) << std::dec << "), count " << count
                << ": " << got << " instead of " << expected;
        }
    }
}

TEST(AddOnes, MatchesTheLoopOnRandomFractions) {
    // Fractions of every size, and values just below a power of two, where
    // the runs of exact additions end.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> mantissa(0.5, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 54);
    std::uniform_int_distribution<int64_t> count(0, 20000);
    std::uniform_int_distribution<int> kind(0, 3);
    for (int trial = 0; trial < 4000; ++trial) {
        double start = std::ldexp(mantissa(rng), exponent(rng));
        if (kind(rng) == 0) start = std::ldexp(1.0, exponent(rng) & 31) - std::ldexp(mantissa(rng), -(trial % 50));
        if (kind(rng) == 1) start = -start;
        const int64_t n = count(rng);
        ASSERT_EQ(bitsOf(addOnes(start, n)), bitsOf(loopOfOnes(start, n))) << "start " << start << ", count " << n;
    }
}

TEST(ScanMaximum, ChunksMergedInOrderMatchOneScan) {
    // Values with ties, zeros of both signs, NaN and the start value itself:
    // the winner's position and bits must be those of one scan, for chunkings
    // of every size.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick(0, 9);
    const float specials[] = {0.0f, -0.0f, 3.0f, 3.0f, -1e10f, std::numeric_limits<float>::quiet_NaN(), 2.0f,
                              -std::numeric_limits<float>::infinity(), -5.0f, 3.0f};
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<float> values(static_cast<size_t>(1 + trial % 97));
        const bool negative = trial % 3 == 0;  // no value above 0: zeros decide
        for (float& v : values) {
            v = specials[pick(rng)];
            if (negative && v > 0.0f) v = -v;
        }
        ScanMaximum<float> one;
        for (size_t k = 0; k < values.size(); ++k) one.offer(values[k], static_cast<int64_t>(k));
        for (size_t chunk : {size_t(1), size_t(2), size_t(5), size_t(64)}) {
            ScanMaximum<float> merged;
            for (size_t begin = 0; begin < values.size(); begin += chunk) {
                ScanMaximum<float> part;
                for (size_t k = begin; k < std::min(values.size(), begin + chunk); ++k) {
                    part.offer(values[k], static_cast<int64_t>(k));
                }
                merged.merge(part);
            }
            EXPECT_EQ(merged.position, one.position) << "trial " << trial << ", chunks of " << chunk;
            float a = merged.value, b = one.value;
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "trial " << trial << ", chunks of " << chunk;
        }
    }
}

}  // namespace
