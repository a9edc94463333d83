// The oriented energies against a plain double-precision direct
// convolution, both ways of convolving, at several thread counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/call_settings.h"
#include "core/worker_pool.h"
#include "filter/energy_fourier.h"
#include "filter/energy_tiles.h"
#include "filter/oriented_energy.h"

namespace {

// A bank of O orientations x ns scales of Gabor-like complex kernels of
// (2h+1)^2 taps with zero mean and unit energy, as the M-code builds them.
struct Bank {
    int32_t h, O, ns;
    std::vector<double> re, im;
};

Bank gaborBank(int32_t h, int32_t O, int32_t ns) {
    Bank bank = {h, O, ns, {}, {}};
    if (h == 0) {  // one tap: no zero mean possible, so a plain complex weight per kernel
        for (int32_t q = 0; q < O * ns; ++q) {
            bank.re.push_back(std::cos(0.7 * q + 0.1));
            bank.im.push_back(std::sin(0.7 * q + 0.1));
        }
        return bank;
    }
    const int32_t taps = 2 * h + 1;
    for (int32_t k = 0; k < ns; ++k) {
        for (int32_t o = 0; o < O; ++o) {
            const double angle = o * 3.1415926 / O, c = std::cos(angle), s = std::sin(angle);
            const double sigma = (1.0 - 0.3 * k) * std::max(h, 1) / 3.5, omega = 1.3 / sigma;
            std::vector<std::complex<double>> g(static_cast<size_t>(taps) * taps);
            std::vector<double> envelope(g.size());
            std::complex<double> sum = 0.0;
            double envelopeSum = 0.0;
            for (int32_t j = 0; j < taps; ++j) {
                for (int32_t i = 0; i < taps; ++i) {
                    const double x = i - h, y = j - h, u = x * c + y * s, v = -x * s + y * c;
                    const double e = std::exp(-u * u / (2 * sigma * sigma) - v * v / (2 * 2.56 * sigma * sigma));
                    envelope[i + taps * j] = e;
                    g[i + taps * j] = e * std::exp(std::complex<double>(0.0, omega * u));
                    sum += g[i + taps * j];
                    envelopeSum += e;
                }
            }
            double energy = 0.0;
            for (size_t t = 0; t < g.size(); ++t) {
                g[t] -= envelope[t] * (sum / envelopeSum);
                energy += std::norm(g[t]);
            }
            for (const auto& v : g) {
                bank.re.push_back(v.real() / std::sqrt(energy));
                bank.im.push_back(v.imag() / std::sqrt(energy));
            }
        }
    }
    // Kernel (o, k) sits at o + O k: the loops above run o fastest.
    return bank;
}

struct Image {
    int32_t X, Y, h;
    int64_t rows;  // leading dimension, >= X + 2h
    std::vector<double> padded;
};

Image randomImage(int32_t X, int32_t Y, int32_t h, int64_t extraRows, uint32_t seed) {
    Image image = {X, Y, h, X + 2 * h + extraRows, {}};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    image.padded.resize(static_cast<size_t>(image.rows) * (Y + 2 * h));
    for (double& v : image.padded) v = value(rng);
    return image;
}

using Maps = std::vector<std::vector<float>>;

Maps energies(const Image& image, const Bank& bank, EnergyMethod method) {
    Maps maps(static_cast<size_t>(bank.O), std::vector<float>(static_cast<size_t>(image.X) * image.Y, -1.0f));
    std::vector<float*> pointers;
    for (auto& m : maps) pointers.push_back(m.data());
    OrientedEnergyCall call = {image.X, image.Y, image.h, bank.O, bank.ns, image.padded.data(), image.rows,
                               bank.re.data(), bank.im.data(), pointers.data()};
    EXPECT_TRUE(orientedEnergy(call, method));
    return maps;
}

// conv2(padded, kernel, 'valid') in double, squared and summed over the scales.
std::vector<std::vector<double>> reference(const Image& image, const Bank& bank) {
    const int32_t taps = 2 * bank.h + 1;
    std::vector<std::vector<double>> maps(static_cast<size_t>(bank.O),
                                          std::vector<double>(static_cast<size_t>(image.X) * image.Y, 0.0));
    for (int32_t o = 0; o < bank.O; ++o) {
        for (int32_t k = 0; k < bank.ns; ++k) {
            const size_t base = static_cast<size_t>(o + bank.O * k) * taps * taps;
            for (int32_t y = 0; y < image.Y; ++y) {
                for (int32_t x = 0; x < image.X; ++x) {
                    double a = 0.0, b = 0.0;
                    for (int32_t j = 0; j < taps; ++j) {
                        for (int32_t i = 0; i < taps; ++i) {
                            const double p = image.padded[(x + 2 * bank.h - i) + image.rows * (y + 2 * bank.h - j)];
                            a += p * bank.re[base + i + taps * j];
                            b += p * bank.im[base + i + taps * j];
                        }
                    }
                    maps[o][x + static_cast<size_t>(image.X) * y] += a * a + b * b;
                }
            }
        }
    }
    return maps;
}

// The largest difference of a map from the reference, relative to the
// reference's largest energy.
double relativeError(const std::vector<float>& got, const std::vector<double>& want) {
    double largest = 0.0, worst = 0.0;
    for (size_t i = 0; i < want.size(); ++i) {
        largest = std::max(largest, want[i]);
        worst = std::max(worst, std::fabs(static_cast<double>(got[i]) - want[i]));
        if (!(got[i] >= 0.0f)) return std::numeric_limits<double>::infinity();  // NaN or negative
    }
    return largest > 0.0 ? worst / largest : worst;
}

// Both ways round the image and the kernels to single (relative error
// 2^-24 each) and form their sums in single. An FFT of n points errs by
// about eps log2(n) of the tile's norm, forward and inverse alike; a direct
// sum of (2h+1)^2 products of zero-mean kernels stays well inside that here.
// An energy, a squared response, doubles the response's relative error, so
// relative to the largest energy of a map the bound is 2 eps (log2(n1 n2) +
// 2) with a factor 4 for the constants: 8 eps (log2(n1 n2) + 2), about
// 1.5e-5 for 128 x 128 tiles (the errors seen are 1e-7 to 1e-6).
double tolerance(const Image& image) {
    const EnergyTiles tiles = energyTiles(image.X, image.Y, image.h);
    const double eps = std::numeric_limits<float>::epsilon();
    return 8 * eps * (std::log2(static_cast<double>(tiles.rows.length) * tiles.columns.length) + 2);
}

struct Case {
    int32_t X, Y, h, O, ns;
    int64_t extraRows;
};

TEST(OrientedEnergy, BothWaysMatchTheDirectDoubleConvolution) {
    const std::vector<Case> cases = {
        {1, 1, 6, 8, 1, 0},      // one output
        {1, 300, 6, 2, 1, 3},    // one row, several tiles along y
        {300, 7, 4, 3, 1, 0},    // several tiles along x
        {250, 260, 6, 8, 1, 0},  // the default bank, tiles both ways
        {40, 33, 0, 2, 1, 1},    // one tap
        {37, 51, 8, 4, 2, 0},    // two scales
        {64, 64, 5, 1, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.X << " x " << c.Y << " h " << c.h << " O " << c.O << " ns " << c.ns);
        const Bank bank = gaborBank(c.h, c.O, c.ns);
        const Image image = randomImage(c.X, c.Y, c.h, c.extraRows, 7u + c.X);
        const auto want = reference(image, bank);
        for (const EnergyMethod method : {EnergyMethod::Fourier, EnergyMethod::Direct, EnergyMethod::Chosen}) {
            const Maps got = energies(image, bank, method);
            for (int32_t o = 0; o < c.O; ++o) {
                EXPECT_LE(relativeError(got[o], want[o]), tolerance(image)) << "method " << static_cast<int>(method)
                                                                            << " orientation " << o;
            }
        }
    }
}

TEST(OrientedEnergy, BrightSpotOnADarkField) {
    // All the energy near one pixel: the FFTs' rounding, spread over the
    // whole tile, stays within the bound relative to the spot's energy.
    const Bank bank = gaborBank(6, 8, 1);
    Image image = randomImage(180, 170, 6, 0, 3);
    for (double& v : image.padded) v *= 1e-6;
    image.padded[100 + image.rows * 90] = 1000.0;
    image.padded[20 + image.rows * 150] = 400.0;
    const auto want = reference(image, bank);
    for (const EnergyMethod method : {EnergyMethod::Fourier, EnergyMethod::Direct}) {
        const Maps got = energies(image, bank, method);
        for (int32_t o = 0; o < bank.O; ++o) {
            EXPECT_LE(relativeError(got[o], want[o]), tolerance(image)) << "orientation " << o;
        }
    }
}

TEST(OrientedEnergy, SameBitsAtEveryThreadCount) {
    // Tiles both ways for the transforms (4 x 3 of them), several column
    // blocks for the direct sums (a smaller image: they are slow).
    const Bank bank = gaborBank(6, 8, 2);
    const Image large = randomImage(301, 287, 6, 0, 11), small = randomImage(61, 75, 6, 0, 12);
    setParallelWorkThreshold(0);
    for (const EnergyMethod method : {EnergyMethod::Fourier, EnergyMethod::Direct}) {
        const Image& image = method == EnergyMethod::Fourier ? large : small;
        setCallThreadCount(1);
        const Maps one = energies(image, bank, method);
        for (const int32_t threads : {2, 3, 7, 16}) {
            setCallThreadCount(threads);
            const Maps many = energies(image, bank, method);
            for (int32_t o = 0; o < bank.O; ++o) {
                EXPECT_EQ(0, std::memcmp(one[o].data(), many[o].data(), one[o].size() * sizeof(float)))
                    << "method " << static_cast<int>(method) << " threads " << threads << " orientation " << o;
            }
        }
    }
    setCallThreadCount(1);
    resetParallelWorkThreshold();
}

TEST(OrientedEnergy, TilesInSeveralGroups) {
    // More tiles than one group holds: the groups give the energies and the
    // same bits at every thread count.
    const Bank bank = gaborBank(2, 2, 1);
    const Image image = randomImage(2000, 1200, 2, 0, 21);
    const EnergyTiles tiles = energyTiles(image.X, image.Y, image.h);
    ASSERT_GT(static_cast<int64_t>(tiles.rows.count) * tiles.columns.count, 64);
    const auto want = reference(image, bank);
    setParallelWorkThreshold(0);
    setCallThreadCount(1);
    const Maps one = energies(image, bank, EnergyMethod::Fourier);
    setCallThreadCount(7);
    EXPECT_EQ(energies(image, bank, EnergyMethod::Fourier), one);
    setCallThreadCount(1);
    resetParallelWorkThreshold();
    for (int32_t o = 0; o < bank.O; ++o) EXPECT_LE(relativeError(one[o], want[o]), tolerance(image));
}

TEST(OrientedEnergy, NothingPastThePaddedImageIsRead) {
    // Rows past X + 2h of a taller array, and what follows column Y + 2h,
    // hold NaN: the energies are those of the exact-size array, bit for bit.
    const Bank bank = gaborBank(4, 3, 1);
    const Image exact = randomImage(70, 90, 4, 0, 5);
    Image tall = exact;
    tall.rows = exact.rows + 5;
    tall.padded.assign(static_cast<size_t>(tall.rows) * (exact.Y + 2 * exact.h + 1),
                       std::numeric_limits<double>::quiet_NaN());
    for (int64_t y = 0; y < exact.Y + 2 * exact.h; ++y) {
        std::copy_n(exact.padded.begin() + y * exact.rows, exact.rows, tall.padded.begin() + y * tall.rows);
    }
    for (const EnergyMethod method : {EnergyMethod::Fourier, EnergyMethod::Direct}) {
        EXPECT_EQ(energies(exact, bank, method), energies(tall, bank, method));
    }
}

TEST(OrientedEnergy, KeptSpectraFollowTheBank) {
    // Two banks of one size in turn: each call gives its own bank's energies.
    const Image image = randomImage(90, 80, 6, 0, 9);
    const Bank first = gaborBank(6, 4, 1);
    Bank second = first;
    for (double& v : second.im) v = -v;  // the conjugate kernels: the same energies
    second.re[17] += 0.25;               // but one tap changed
    const Maps a = energies(image, first, EnergyMethod::Fourier);
    const Maps b = energies(image, second, EnergyMethod::Fourier);
    const Maps again = energies(image, first, EnergyMethod::Fourier);
    EXPECT_EQ(a, again);
    EXPECT_NE(a[0], b[0]);
    const auto want = reference(image, second);
    EXPECT_LE(relativeError(b[0], want[0]), tolerance(image));
}

TEST(OrientedEnergy, PlansOfManySizesComeAndGo) {
    // More tile sizes than are kept: the first size's plans are made again
    // after they were dropped, and give the same bits.
    const Bank bank = gaborBank(3, 2, 1);
    const Image first = randomImage(30, 41, 3, 0, 2);
    const Maps want = energies(first, bank, EnergyMethod::Fourier);
    for (const int32_t X : {1, 15, 29, 43, 57, 71, 85, 99, 113}) {
        for (const int32_t Y : {2, 16, 30, 44, 58, 72, 86, 100, 114}) {
            const Image image = randomImage(X, Y, 3, 0, 4);
            const auto wantHere = reference(image, bank);
            const Maps got = energies(image, bank, EnergyMethod::Fourier);
            EXPECT_LE(relativeError(got[1], wantHere[1]), tolerance(image)) << X << " x " << Y;
        }
    }
    EXPECT_EQ(energies(first, bank, EnergyMethod::Fourier), want);
}

TEST(OrientedEnergy, EmptyImageWritesNothing) {
    const Bank bank = gaborBank(3, 2, 1);
    for (const auto& extents : {std::pair<int32_t, int32_t>{0, 5}, {5, 0}}) {
        const Image image = randomImage(extents.first, extents.second, 3, 0, 1);
        float untouched = 7.0f;
        float* maps[2] = {&untouched, &untouched};
        OrientedEnergyCall call = {image.X, image.Y, 3, 2, 1, image.padded.data(), image.rows,
                                   bank.re.data(), bank.im.data(), maps};
        EXPECT_TRUE(orientedEnergy(call));
        EXPECT_EQ(untouched, 7.0f);
    }
}

TEST(OrientedEnergy, TilesCoverTheExtent) {
    // h = 130: kernels wider than the measured tile lengths.
    for (const int32_t h : {0, 4, 6, 8, 40, 130}) {
        for (const int32_t extent : {1, 2, 13, 100, 215, 512, 1024, 2000}) {
            const EnergyTiles tiles = energyTiles(extent, 3 * extent / 2 + 1, h);
            for (const auto& [axis, outputs] : {std::pair(tiles.rows, extent), std::pair(tiles.columns, 3 * extent / 2 + 1)}) {
                EXPECT_GT(axis.length, 2 * h);
                EXPECT_GE(static_cast<int64_t>(axis.count) * (axis.length - 2 * h), outputs);
                EXPECT_LT(static_cast<int64_t>(axis.count - 1) * (axis.length - 2 * h), outputs);
            }
        }
    }
}

}  // namespace
