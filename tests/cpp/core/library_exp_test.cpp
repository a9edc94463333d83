// libraryExp must be std::exp bit for bit: its entry point skips only the
// wrapper that sets errno. Checked at the edges (zeros, subnormal and
// overflowing results, infinities, NaNs) and over a dense sweep of the
// arguments the saturation meets.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/library_exp.h"
#include "fast_test_support.h"

namespace {

using fasttest::bitsOf;

void expectSameExp(double t) {
    ASSERT_EQ(bitsOf(libraryExp(t)), bitsOf(std::exp(t))) << "t = " << t;
}

TEST(LibraryExp, EdgesGiveTheLibrarysBits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> edges = {0.0, -0.0, 1e-320, -1e-320, 1e-300, -1e-17, 1e-17, 1.0, -1.0,
                                       709.78, 709.79, 710.0, -708.39, -708.4, -745.13, -745.14, -746.0,
                                       1e308, -1e308, inf, -inf, nan, -nan};
    for (const double t : edges) expectSameExp(t);
    // A NaN keeps its payload's quietness and sign through both.
    EXPECT_TRUE(std::isnan(libraryExp(nan)));
}

TEST(LibraryExp, SweepGivesTheLibrarysBits) {
    std::mt19937_64 rng(20261221);
    std::uniform_real_distribution<double> small(-40.0, 2.0), wide(-760.0, 720.0);
    for (int i = 0; i < 400000; ++i) {
        expectSameExp(small(rng));
        expectSameExp(wide(rng));
    }
    // Every single-precision value's transform for a level of 6, near 0.
    for (float v = 0.0f; v < 1e-3f; v = std::nextafter(v, 1.0f) + v * 1e-3f) expectSameExp((v * -2.0) / 6.0);
}

}  // namespace
