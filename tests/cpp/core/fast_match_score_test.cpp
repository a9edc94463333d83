// match_score's fast path against its plain loops, bit for bit, for every
// instruction set this machine runs: score maps (inside the search region and
// the caller's values outside it), peak scores and peak positions, on a table
// of generated calls with NaN, infinities, -1e10 and ties in the pooled maps,
// awkward weights and offsets, extents from one position to several vectors
// plus a remainder, and displacements that leave the image on either side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "detect/match_score.h"
#include "fast_test_support.h"

namespace {

using fasttest::Values;

// How the element vectors are drawn.
enum class Elements {
    Plain,      // weights and offsets in a small range, small displacements
    Awkward,    // also NaN, +-Inf, -0 weights and offsets, half-integer and far displacements
    Identity,   // one orientation, no displacement, weight 1, offset 0: the score is the pooled map
};

struct ScoreCase {
    std::vector<int> X, Y;  // per image
    int O, K;
    double f;
    int shift;  // displacements within +-shift
    Values values;
    Elements elements;
};

struct Outputs {
    std::vector<std::vector<float>> scores;
    std::vector<float> peakScore;
    std::vector<double> peakX, peakY;
};

constexpr int kTail = 4;
constexpr float kOutside = 77.5f;  // the caller's values outside the region

class ScoreData {
public:
    ScoreData(const ScoreCase& c, unsigned seed) : c_(c), N_(static_cast<int>(c.X.size())) {
        std::mt19937 rng(seed);
        for (int i = 0; i < N_; ++i) {
            ex_.push_back(c.X[i]);
            ey_.push_back(c.Y[i]);
        }
        pooled_.resize(static_cast<size_t>(N_) * c.O);
        for (int o = 0; o < c.O; ++o) {
            for (int i = 0; i < N_; ++i) {
                pooled_[i + N_ * o] = fasttest::drawMap(rng, static_cast<size_t>(c.X[i]) * c.Y[i], c.values);
            }
        }
        for (auto& m : pooled_) pooledPointers_.push_back(m.data());
        std::uniform_int_distribution<int> orientation(0, c.O - 1), shift(-c.shift, c.shift), pick(0, 19);
        std::uniform_real_distribution<double> weight(-2.0, 3.0), offset(-1.0, 1.0);
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (int k = 0; k < c.K; ++k) {
            double o = orientation(rng), dx = shift(rng), dy = shift(rng), w = weight(rng), off = offset(rng);
            if (c.elements == Elements::Identity) {
                o = 0;
                dx = dy = 0;
                w = 1;
                off = 0;
            } else if (c.elements == Elements::Awkward) {
                switch (pick(rng)) {
                    case 0: w = nan; break;
                    case 1: w = inf; break;
                    case 2: w = -0.0; break;
                    case 3: off = -inf; break;
                    case 4: off = nan; break;
                    case 5: off = -0.0; break;
                    case 6: dx = 2.5; dy = -2.5; break;  // half-up: 3 and -2
                    case 7: dx = 2e9; break;             // never inside
                    case 8: dy = -2e9; break;
                    case 9: o += 0.4; break;             // rounds to o
                    case 10: w = 1e-40; break;           // products in single's subnormal range
                    case 11: w = 1e39; break;            // products beyond single's range
                    case 12: w = 1e-40; off = 3e-41; break;   // sums in single's subnormal range
                    case 13: w = -1e-40; off = -2e-40; break;  // and cancelling there
                    default: break;
                }
            }
            orientation_.push_back(o);
            dx_.push_back(dx);
            dy_.push_back(dy);
            weight_.push_back(w);
            offset_.push_back(off);
        }
    }

    Outputs run(SimdTarget target) {
        Outputs out;
        for (int i = 0; i < N_; ++i) {
            out.scores.emplace_back(static_cast<size_t>(c_.X[i]) * c_.Y[i] + kTail, kOutside);
        }
        out.peakScore.assign(N_ + kTail, 5.0f);
        out.peakX.assign(N_ + kTail, 5.0);
        out.peakY.assign(N_ + kTail, 5.0);
        std::vector<float*> scorePointers;
        for (auto& m : out.scores) scorePointers.push_back(m.data());
        MatchScoreCall call = {};
        call.imageCount = N_;
        call.orientationCount = c_.O;
        call.elementCount = c_.K;
        call.extentsX = ex_.data();
        call.extentsY = ey_.data();
        call.elementOrientation = orientation_.data();
        call.elementDx = dx_.data();
        call.elementDy = dy_.data();
        call.elementWeight = weight_.data();
        call.elementOffset = offset_.data();
        call.pooledMaps = {pooledPointers_.data(), N_};
        call.scoreMaps = scorePointers.data();
        call.peakScore = out.peakScore.data();
        call.peakX = out.peakX.data();
        call.peakY = out.peakY.data();
        call.searchFraction = c_.f;
        fasttest::ForcedTarget forced(target);
        EXPECT_TRUE(forced.ok());
        matchScore(call);
        return out;
    }

    bool fits() const {
        for (int i = 0; i < N_; ++i) {
            if (!searchRegionFits(c_.X[i], c_.Y[i], c_.f)) return false;
        }
        return true;
    }

private:
    ScoreCase c_;
    int N_;
    std::vector<double> ex_, ey_, orientation_, dx_, dy_, weight_, offset_;
    std::vector<std::vector<float>> pooled_;
    std::vector<const float*> pooledPointers_;
};

std::vector<ScoreCase> cases() {
    return {
        // The workload's shape, small.
        {{61, 47}, {53, 40}, 16, 50, 0.4, 12, Values::Spread, Elements::Plain},
        {{45}, {38}, 8, 20, 0.4, 9, Values::Specials, Elements::Awkward},
        {{40, 33}, {35, 29}, 4, 12, 0.3, 6, Values::Ties, Elements::Plain},
        // Extents from 1 to a few vector widths plus a remainder.
        {{1, 2, 3, 4, 5}, {1, 3, 7, 2, 5}, 2, 3, 0.0, 2, Values::Specials, Elements::Plain},
        {{7, 8, 9, 15, 16, 17}, {9, 8, 3, 6, 5, 4}, 3, 5, 0.3, 4, Values::Specials, Elements::Awkward},
        {{31, 32, 33, 35, 64, 65}, {7, 11, 6, 9, 3, 4}, 3, 7, 0.33, 5, Values::Spread, Elements::Awkward},
        // Ties: the first position of the largest score in scan order wins.
        {{37, 24, 19}, {23, 31, 17}, 2, 1, 0.45, 0, Values::Ties, Elements::Identity},
        {{37, 20}, {29, 41}, 3, 4, 0.45, 1, Values::Ties, Elements::Plain},
        // Displacements wider than the image: many elements never land inside.
        {{12, 9}, {10, 14}, 3, 9, 0.4, 20, Values::Spread, Elements::Plain},
        // No element, an empty region, a region of one position.
        {{17, 9}, {12, 10}, 2, 0, 0.3, 2, Values::Spread, Elements::Plain},
        {{17, 9}, {12, 10}, 2, 4, -0.5, 2, Values::Spread, Elements::Plain},
        {{17, 9}, {12, 10}, 2, 4, 0.0, 2, Values::Specials, Elements::Awkward},
        // Every score at or below -1e10, or NaN.
        {{20}, {13}, 1, 1, 0.45, 0, Values::Specials, Elements::Identity},
    };
}

// Index of the first score whose bits differ, or -1. NaN included: where two
// NaNs meet in one operation, the data decides which comes out, so its sign
// and payload are the plain loop's too.
int64_t firstDifference(const std::vector<float>& got, const std::vector<float>& want) {
    return fasttest::firstBitDifference(got.data(), want.data(), want.size());
}

void expectSameBits(const Outputs& got, const Outputs& want) {
    ASSERT_EQ(got.scores.size(), want.scores.size());
    for (size_t i = 0; i < want.scores.size(); ++i) {
        const int64_t at = firstDifference(got.scores[i], want.scores[i]);
        EXPECT_EQ(at, -1) << "score map " << i << " differs at element " << at;
    }
    EXPECT_EQ(fasttest::firstBitDifference(got.peakScore.data(), want.peakScore.data(), want.peakScore.size()), -1);
    EXPECT_EQ(got.peakX, want.peakX);
    EXPECT_EQ(got.peakY, want.peakY);
}

TEST(FastMatchScore, MatchesThePlainLoopsOnEveryTarget) {
    if (fasttest::fastTargetsUnderTest().empty()) GTEST_SKIP() << "on plain: the plain loops are the reference";
    const std::vector<ScoreCase> all = cases();
    for (size_t n = 0; n < all.size(); ++n) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            ScoreData data(all[n], static_cast<unsigned>(100 * n) + seed);
            ASSERT_TRUE(data.fits()) << "case " << n << " has a region outside its image";
            const Outputs want = data.run(SimdTarget::Plain);
            for (SimdTarget t : fasttest::fastTargetsUnderTest()) {
                SCOPED_TRACE(testing::Message() << simdTargetName(t) << ", case " << n << ", seed " << seed);
                expectSameBits(data.run(t), want);
            }
        }
    }
}

// The peak of a region full of equal maxima: the identity template makes the
// score the pooled map, so the fixture can place the ties itself.
TEST(FastMatchScore, PeakTiesGoToTheFirstPositionInScanOrder) {
    if (fasttest::fastTargetsUnderTest().empty()) GTEST_SKIP() << "on plain: the plain loops are the reference";
    const int X = 29, Y = 21;  // region 2..28 x 2..20 at f = 0.45
    struct Tie {
        std::vector<std::pair<int, int>> at;  // positions holding the maximum 4
        int wantX, wantY;
    };
    const std::vector<Tie> ties = {
        {{{5, 9}, {5, 7}, {6, 2}}, 5, 7},
        {{{20, 3}, {3, 20}, {19, 2}}, 3, 20},   // smallest x wins whatever its y
        {{{27, 2}, {27, 19}, {28, 2}}, 27, 2},  // in the last partial vector of a row
        {{{2, 2}, {28, 20}}, 2, 2},
    };
    for (const Tie& tie : ties) {
        std::vector<float> pooled(X * Y, 1.0f);
        for (auto [x, y] : tie.at) pooled[(x - 1) + X * (y - 1)] = 4.0f;
        std::vector<float> score(X * Y, kOutside);
        const double ex = X, ey = Y, zero = 0, one = 1;
        const float* pooledPointer = pooled.data();
        float* scorePointer = score.data();
        float peak = 0;
        double px = 0, py = 0;
        MatchScoreCall call = {};
        call.imageCount = 1;
        call.orientationCount = 1;
        call.elementCount = 1;
        call.extentsX = &ex;
        call.extentsY = &ey;
        call.elementOrientation = &zero;
        call.elementDx = &zero;
        call.elementDy = &zero;
        call.elementWeight = &one;
        call.elementOffset = &zero;
        call.pooledMaps = {&pooledPointer, 1};
        call.scoreMaps = &scorePointer;
        call.peakScore = &peak;
        call.peakX = &px;
        call.peakY = &py;
        call.searchFraction = 0.45;
        for (SimdTarget t : fasttest::fastTargetsUnderTest()) {
            SCOPED_TRACE(simdTargetName(t));
            fasttest::ForcedTarget forced(t);
            matchScore(call);
            EXPECT_EQ(peak, 4.0f);
            EXPECT_EQ(px, tie.wantX);
            EXPECT_EQ(py, tie.wantY);
        }
    }
}

// A score rounded after each of its two double steps differs from one whose
// product and difference were fused: here (p * w) rounds to even on a tie,
// leaving a difference that lies exactly halfway between two singles (it
// rounds to the even 2^-20), while the exact p * w - c lies 2^-53 above the
// halfway point (a fused step would give 2^-20 + 2^-43). Every position of
// the region, vector lanes and scalar ends alike, must give 2^-20; and a
// second element adds the same again on top of a stored score.
TEST(FastMatchScore, RoundsEachStepAsThePlainLoopDoes) {
    const int X = 37, Y = 10;  // region 4..33 x 1..9 at f = 0.4: several vectors and ends
    const float p = 1.0f + std::ldexp(1.0f, -23);
    const double w = 1.0 + std::ldexp(1.0, -30);
    const double c = 1.0 + std::ldexp(1.0, -23) + std::ldexp(1.0, -30) - std::ldexp(1.0, -20) - std::ldexp(1.0, -44);
    ASSERT_EQ((static_cast<double>(p) * w) - c, std::ldexp(1.0, -20) + std::ldexp(1.0, -44));
    std::vector<float> pooled(X * Y, p);
    const double ex = X, ey = Y, zeros[2] = {0, 0}, weights[2] = {w, w}, offsets[2] = {c, c};
    const float* pooledPointer = pooled.data();
    for (int K = 1; K <= 2; ++K) {
        const float want = (K == 1) ? std::ldexp(1.0f, -20) : std::ldexp(1.0f, -19);
        for (SimdTarget t : {SimdTarget::Plain, fasttest::targetUnderTest()}) {
            fasttest::ForcedTarget forced(t);
            ASSERT_TRUE(forced.ok());
            SCOPED_TRACE(testing::Message() << simdTargetName(t) << ", K = " << K);
            std::vector<float> score(X * Y, kOutside);
            float* scorePointer = score.data();
            float peak = 0;
            double px = 0, py = 0;
            MatchScoreCall call = {};
            call.imageCount = 1;
            call.orientationCount = 1;
            call.elementCount = K;
            call.extentsX = &ex;
            call.extentsY = &ey;
            call.elementOrientation = zeros;
            call.elementDx = zeros;
            call.elementDy = zeros;
            call.elementWeight = weights;
            call.elementOffset = offsets;
            call.pooledMaps = {&pooledPointer, 1};
            call.scoreMaps = &scorePointer;
            call.peakScore = &peak;
            call.peakX = &px;
            call.peakY = &py;
            call.searchFraction = 0.4;
            matchScore(call);
            for (int y = 1; y <= 9; ++y) {
                for (int x = 4; x <= 33; ++x) {
                    EXPECT_EQ(fasttest::bitsOf(score[(x - 1) + X * (y - 1)]), fasttest::bitsOf(want))
                        << "at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

}  // namespace

namespace {

float floatFromBits(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
double doubleFromBits(uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Two NaNs meeting in one operation of the update ((p * w) - c) + s, or of
// s - c: NaNs of both signs and of several payloads in the pooled maps, the
// weights and the offsets, and the NaN an invalid operation makes (inf * 0,
// inf - inf: negative on x86) left in the running score by an earlier
// element. Which of the two comes out must not depend on the path.
TEST(FastMatchScore, NaNsMeetingInOneOperationGiveThePlainBits) {
    if (fasttest::fastTargetsUnderTest().empty()) GTEST_SKIP() << "on plain: the plain loops are the reference";
    const int X = 37, Y = 6;  // region 4..33 x 2..5 at f = 0.4: vectors and scalar ends
    const float posNaN = floatFromBits(0x7fc00001u), negNaN = floatFromBits(0xffc00002u);
    const float inf = std::numeric_limits<float>::infinity();
    const double wPos = doubleFromBits(0x7ff8000000000003ull), wNeg = doubleFromBits(0xfff8000000000004ull);
    std::vector<float> first(X * Y), second(X * Y);  // orientations 0 and 1
    for (int k = 0; k < X * Y; ++k) {
        const float a[4] = {posNaN, inf, negNaN, 1.5f};
        const float b[3] = {negNaN, posNaN, -inf};
        first[k] = a[k % 4];
        second[k] = b[k % 3];
    }
    struct Element {
        double o, dx, w, c;
    };
    struct Meeting {
        const char* name;
        std::vector<Element> elements;
    };
    const std::vector<Meeting> meetings = {
        {"a NaN score meets a NaN sum", {{0, 0, 0.0, 0.0}, {1, 0, 1.0, 0.0}, {0, 1, 2.0, 0.25}}},
        {"a NaN pooled value meets a NaN weight", {{0, 0, wNeg, 0.0}, {1, 0, wPos, 0.5}}},
        {"a NaN product meets a NaN offset", {{0, 0, 1.0, wNeg}, {1, 0, 0.0, wPos}, {0, 0, 0.0, inf}}},
        {"outside the image, a NaN score meets a NaN offset", {{0, 0, 0.0, 0.0}, {1, 2e9, 1.0, wPos}, {0, 0, 1.0, wNeg}}},
    };
    const float* pooledPointers[2] = {first.data(), second.data()};
    const double ex = X, ey = Y;
    for (const Meeting& m : meetings) {
        SCOPED_TRACE(m.name);
        std::vector<double> o, dx, dy, w, c;
        for (const Element& e : m.elements) {
            o.push_back(e.o);
            dx.push_back(e.dx);
            dy.push_back(0.0);
            w.push_back(e.w);
            c.push_back(e.c);
        }
        const SimdTarget targets[2] = {SimdTarget::Plain, fasttest::targetUnderTest()};
        std::vector<std::vector<float>> results;
        for (SimdTarget t : targets) {
            std::vector<float> score(X * Y, kOutside);
            float* scorePointer = score.data();
            float peak = 0;
            double px = 0, py = 0;
            MatchScoreCall call = {};
            call.imageCount = 1;
            call.orientationCount = 2;
            call.elementCount = static_cast<int32_t>(m.elements.size());
            call.extentsX = &ex;
            call.extentsY = &ey;
            call.elementOrientation = o.data();
            call.elementDx = dx.data();
            call.elementDy = dy.data();
            call.elementWeight = w.data();
            call.elementOffset = c.data();
            call.pooledMaps = {pooledPointers, 1};
            call.scoreMaps = &scorePointer;
            call.peakScore = &peak;
            call.peakX = &px;
            call.peakY = &py;
            call.searchFraction = 0.4;
            fasttest::ForcedTarget forced(t);
            matchScore(call);
            results.push_back(score);
        }
        const std::vector<float>& plain = results[0];
        int nans = 0;
        for (float v : plain) nans += std::isnan(v) ? 1 : 0;
        EXPECT_GT(nans, 0) << "the fixture makes no NaN";
        for (size_t n = 1; n < results.size(); ++n) {
            const int64_t at = firstDifference(results[n], plain);
            EXPECT_EQ(at, -1) << simdTargetName(targets[n]) << ": first difference at element " << at << ", "
                              << std::hex << (at < 0 ? 0u : fasttest::bitsOf(results[n][at])) << " against "
                              << (at < 0 ? 0u : fasttest::bitsOf(plain[at]));
        }
    }
}

}  // namespace
