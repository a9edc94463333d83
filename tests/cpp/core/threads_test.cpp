// Every kernel split across threads gives, on the target under test and at 1,
// 2, 3, 7 and 16 threads (more threads than chunks included), the bits that one
// thread gives on the plain target: one table of cases, each a small call
// that writes its outputs (and the inputs it changes in place) into a byte
// record. The work threshold is set to 0 so that even these small calls are
// split. Cases cover fewer images than threads, one image, one column, empty
// regions, NaN, -0 and pre-filled bins.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "call_arrays.h"
#include "core/call_settings.h"
#include "core/worker_pool.h"
#include "detect/match_score.h"
#include "detect/peak_pool.h"
#include "fast_test_support.h"
#include "pursuit_fixture.h"
#include "equalize/equalize_local_energy.h"
#include "maputil/bin_tally.h"
#include "maputil/saturate.h"

namespace {

using Bytes = std::vector<unsigned char>;
using fasttest::Values;

// Adds the raw bytes of count elements, count * sizeof(T) in all, so that records compare by bit
// pattern: -0 differs from +0, and a NaN matches a NaN with the same bits, which == on the values
// would not give. T has to be a plain type without padding, such as float or double.
template <class T>
void append(Bytes& out, const T* data, size_t count) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    out.insert(out.end(), p, p + count * sizeof(T));
}
template <class T>
void append(Bytes& out, const std::vector<T>& v) {
    append(out, v.data(), v.size());
}

// N x O maps of the given extents (one pair per image), grid order i + N * o.
std::vector<std::vector<float>> drawGrid(std::mt19937& rng, const std::vector<int>& X, const std::vector<int>& Y,
                                         int O, Values values) {
    const int N = static_cast<int>(X.size());
    std::vector<std::vector<float>> grid(static_cast<size_t>(N) * O);
    // The loop order is also the order of the draws from rng, so changing it changes the inputs
    // that a seed stands for.
    for (int o = 0; o < O; ++o) {
        for (int i = 0; i < N; ++i) {
            // Extents are clamped at 0 before the product, since a negative one turned into size_t
            // would ask for a huge map.
            grid[i + N * o] = fasttest::drawMap(rng, static_cast<size_t>(std::max(X[i], 0)) * std::max(Y[i], 0), values);
        }
    }
    return grid;
}

// The addresses hold as long as no map is resized or reassigned. Order carries over, so cell i + N
// * o keeps its index.
template <class T>
std::vector<T*> pointersOf(std::vector<std::vector<T>>& maps) {
    std::vector<T*> p;
    for (auto& m : maps) p.push_back(m.data());
    return p;
}

struct ImageSet {
    std::vector<int> X, Y;  // per image; 0 for an image without positions
    int O;
    Values values;
};

// Draws the maps afresh from the seed because the kernel rewrites them in place: a second call on
// the same maps would start from saturated values and could not be held against the first record.
Bytes runSaturate(const ImageSet& s, unsigned seed) {
    std::mt19937 rng(seed);
    auto maps = drawGrid(rng, s.X, s.Y, s.O, s.values);
    auto pointers = pointersOf(maps);
    std::vector<double> ex(s.X.begin(), s.X.end()), ey(s.Y.begin(), s.Y.end());
    SaturateCall call;
    call.imageCount = static_cast<int32_t>(s.X.size());
    call.extentsX = ex.data();
    call.extentsY = ey.data();
    call.orientationCount = s.O;
    call.saturationLevel = 2.5;
    call.responseMaps = {pointers.data(), call.imageCount};
    saturate(call);
    Bytes out;
    for (const auto& m : maps) append(out, m);
    return out;
}

Bytes runPeakPool(const ImageSet& s, unsigned seed) {
    std::mt19937 rng(seed);
    auto responses = drawGrid(rng, s.X, s.Y, s.O, s.values);
    auto pooled = drawGrid(rng, s.X, s.Y, s.O, Values::Spread);  // every cell is overwritten
    // Filled by hand because pointersOf gives a vector of float*, which does not convert to a
    // vector of const float*.
    std::vector<const float*> in;
    for (auto& m : responses) in.push_back(m.data());
    auto out = pointersOf(pooled);
    std::vector<double> ex(s.X.begin(), s.X.end()), ey(s.Y.begin(), s.Y.end());
    PeakPoolCall call;
    call.imageCount = static_cast<int32_t>(s.X.size());
    call.extentsX = ex.data();
    call.extentsY = ey.data();
    call.orientationCount = s.O;
    call.positionShiftLimit = 2;
    call.orientationShiftLimit = 1;
    call.responseMaps = {in.data(), call.imageCount};
    call.pooledMaps = {out.data(), call.imageCount};
    peakPool(call);
    Bytes bytes;
    for (const auto& m : pooled) append(bytes, m);
    return bytes;
}

// Scores the pooled maps with K drawn elements and records the score maps, then the peaks. With K
// = 0 the element arrays stay empty. s.O must be at least 1, as orientations are drawn from 0 to O
// - 1.
Bytes runMatchScore(const ImageSet& s, int K, double fraction, unsigned seed) {
    std::mt19937 rng(seed);
    const int N = static_cast<int>(s.X.size());
    for (int i = 0; i < N; ++i) {
        EXPECT_TRUE(searchRegionFits(s.X[i], s.Y[i], fraction)) << "a fixture outside the kernel's limits";
        // EXPECT_TRUE notes the failure and goes on, and ASSERT_TRUE cannot be used in a function
        // that returns a value, so this return keeps the kernel from running on such extents. The
        // empty record then fails the test's ASSERT_FALSE.
        if (!searchRegionFits(s.X[i], s.Y[i], fraction)) return {};
    }
    callarrays::MatchScoreArrays arrays(s.X, s.Y, s.O);
    arrays.pooled = drawGrid(rng, s.X, s.Y, s.O, s.values);
    arrays.scores = drawGrid(rng, s.X, s.Y, 1, Values::Spread);  // the caller's values outside the region stay
    std::uniform_int_distribution<int> o(0, s.O - 1), shift(-3, 3);
    std::uniform_real_distribution<double> w(-1.0, 2.0), c(-0.5, 0.5);
    for (int k = 0; k < K; ++k) {
        arrays.orientation.push_back(o(rng));
        arrays.dx.push_back(shift(rng));
        arrays.dy.push_back(shift(rng));
        // Element 1 gets a weight of -0.0 without a draw from w, which shifts the later draws, but
        // in the same way on each run.
        arrays.weight.push_back(k == 1 ? -0.0 : w(rng));
        arrays.offset.push_back(c(rng));
    }
    arrays.peakScore.assign(N, 9.0f);
    arrays.peakX.assign(N, 9.0);
    arrays.peakY.assign(N, 9.0);
    MatchScoreCall call = arrays.call(fraction);
    matchScore(call);
    Bytes bytes;
    for (const auto& m : arrays.scores) append(bytes, m);
    append(bytes, arrays.peakScore);
    append(bytes, arrays.peakX);
    append(bytes, arrays.peakY);
    return bytes;
}

struct TallySet {
    int N, O, X, Y, margin, B;
    double width;
    bool prefilled;  // bins that start with fractions, NaN, -0, infinities and values near 2^53
};

Bytes runBinTally(const TallySet& s, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(0.0, 9.0);
    std::uniform_int_distribution<int> pick(0, 49);
    std::vector<std::vector<double>> maps(static_cast<size_t>(s.N) * s.O);
    for (auto& m : maps) {
        m.resize(static_cast<size_t>(s.X) * s.Y);
        for (double& v : m) {
            const int p = pick(rng);
            // p runs from 0 to 49, so about 2% of the values are NaN, 2% are -0.0, 6% are 0.0 (p =
            // 2, 3, 4) and 90% are drawn.
            v = p == 0 ? std::numeric_limits<double>::quiet_NaN() : p == 1 ? -0.0 : p < 5 ? 0.0 : value(rng);
        }
    }
    auto pointers = pointersOf(maps);
    std::vector<double> bins(static_cast<size_t>(s.B), 0.0);
    if (s.prefilled) {
        // Start values for which the grouping of additions can show in the bits. At
        // 9007199254740991 = 2^53 - 1, adding 1 three times stops at 2^53, because 2^53 + 1 rounds
        // back, while adding 3 at once gives 2^53 + 2.
        const double specials[] = {0.3, -0.0, 1.0 / 3.0, std::numeric_limits<double>::quiet_NaN(), 4503599627370495.5,
                                   9007199254740991.0, -2.5, std::numeric_limits<double>::infinity(), 1e300, 7.0};
        for (int b = 0; b < s.B; ++b) bins[b] = specials[b % 10] * (b < 10 ? 1.0 : 0.5);
    }
    BinTallyCall call;
    call.imageCount = s.N;
    call.orientationCount = s.O;
    call.margin = s.margin;
    call.extentX = s.X;
    call.extentY = s.Y;
    call.binCount = s.B;
    call.binWidth = s.width;
    // Against this level, 12 bins of width 0.25 end exactly at 3.0, while 700 bins of 0.005 reach
    // 3.5, which leaves 100 bins above it.
    call.saturationLevel = 3.0;
    call.responseMaps = {pointers.data(), s.N};
    call.bins = bins.data();
    call.count = -1;
    binTally(call);
    Bytes out;
    // The maps go into the record as well, so a change made to them in place is compared along
    // with the bins and the count.
    for (const auto& m : maps) append(out, m);
    append(out, bins);
    append(out, &call.count, 1);
    return out;
}

struct EqualizeSet {
    int X, Y, M, margin, hx, hy;
    double fraction;
    Values values;
};

template <class T>
Bytes runEqualize(const EqualizeSet& s, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::vector<T>> maps(static_cast<size_t>(s.M));
    for (auto& m : maps) {
        const std::vector<float> drawn = fasttest::drawMap(rng, static_cast<size_t>(s.X) * s.Y, s.values);
        // Makes negative values positive but keeps two special ones: v < 0.0f is false for -0.0
        // and for NaN, so both reach the product as they are.
        for (float v : drawn) m.push_back(static_cast<T>(v < 0.0f ? -v : v) * static_cast<T>(1.25));
    }
    auto pointers = pointersOf(maps);
    EqualizeCall<T> call = {};
    call.extentX = s.X;
    call.extentY = s.Y;
    call.mapCount = s.M;
    call.margin = s.margin;
    call.halfWindowX = s.hx;
    call.halfWindowY = s.hy;
    call.floorFraction = s.fraction;
    call.maps = {pointers.data(), s.M};
    equalizeLocalEnergy(call);
    Bytes out;
    for (const auto& m : maps) append(out, m);
    return out;
}

// The data is built anew from the case and the seed on each call, and what it holds after run() is
// recorded.
Bytes runJointPursuit(const pursuittest::PursuitCase& c, unsigned seed) {
    pursuittest::PursuitData data(c, seed);
    data.run();
    Bytes out;
    for (const auto& m : data.responses) append(out, m);
    for (const auto& m : data.canvases) append(out, m);
    for (const auto& v : data.elements) append(out, v);
    return out;
}

// run is called once for the reference and again for each thread count, so it has to rebuild the
// same inputs every time; a fixed seed sees to that.
struct KernelCase {
    std::string name;
    std::function<Bytes()> run;
};

// The lambdas capture by copy because they run after this function has returned, when references
// to its local sets would dangle. A new case needs a name that tells it apart in a failure message
// and a run whose record is not empty.
std::vector<KernelCase> kernelCases() {
    const ImageSet many = {{23, 9, 0, 17, 30}, {19, 31, 5, 1, 12}, 6, Values::Specials};  // one image empty
    const ImageSet one = {{41}, {37}, 4, Values::Ties};
    const ImageSet column = {{1, 1}, {50, 3}, 3, Values::Zeros};
    const ImageSet spread = {{40, 33}, {28, 45}, 8, Values::Spread};
    const ImageSet scored = {{23, 9, 17, 30}, {19, 31, 4, 12}, 6, Values::Ties};  // regions that fit
    const ImageSet scoredSpecials = {scored.X, scored.Y, 6, Values::Specials};   // NaNs meet NaNs
    const ImageSet narrow = {{3, 4}, {50, 20}, 3, Values::Zeros};
    // The brace lists fill the structs by position: in {3, 4, 21, 17, 2, 12, 0.25, true} the 2 is
    // the margin and the 12 is B, so a field added in the middle of TallySet would shift the
    // values after it.
    std::vector<KernelCase> cases = {
        {"saturate, five images, one empty", [=] { return runSaturate(many, 1); }},
        {"saturate, one image", [=] { return runSaturate(one, 2); }},
        {"saturate, one column", [=] { return runSaturate(column, 3); }},
        {"peak_pool, five images, one empty", [=] { return runPeakPool(many, 4); }},
        {"peak_pool, one image", [=] { return runPeakPool(one, 5); }},
        {"peak_pool, one column", [=] { return runPeakPool(column, 6); }},
        {"match_score, four images", [=] { return runMatchScore(scored, 7, 0.3, 7); }},
        {"match_score, four images, NaN, infinities, -1e10", [=] { return runMatchScore(scoredSpecials, 7, 0.3, 7); }},
        {"match_score, one image", [=] { return runMatchScore(one, 5, 0.45, 8); }},
        {"match_score, narrow regions, zeros of both signs", [=] { return runMatchScore(narrow, 3, 0.3, 9); }},
        {"match_score, spread values", [=] { return runMatchScore(spread, 12, 0.35, 10); }},
        {"match_score, empty regions", [=] { return runMatchScore(spread, 4, -0.1, 11); }},
        {"match_score, no elements", [=] { return runMatchScore(spread, 0, 0.3, 12); }},
        {"bin_tally, pre-filled bins", [=] { return runBinTally({3, 4, 21, 17, 2, 12, 0.25, true}, 13); }},
        {"bin_tally, bins past the counted ones", [=] { return runBinTally({2, 3, 30, 9, 1, 700, 0.005, true}, 14); }},
        {"bin_tally, one map, zero bins", [=] { return runBinTally({1, 1, 40, 33, 0, 40, 0.1, false}, 15); }},
        {"bin_tally, one column", [=] { return runBinTally({2, 2, 1, 50, 0, 5, 0.5, true}, 16); }},
        {"bin_tally, empty region", [=] { return runBinTally({2, 3, 9, 9, 4, 6, 0.5, true}, 17); }},
        {"joint_pursuit, masks of the workload", [=] { return runJointPursuit({5, 6, 2, 1, 2, 9, 33, 30, Values::Ties, pursuittest::Masks::Workload}, 24); }},
        {"joint_pursuit, mixed masks, specials", [=] { return runJointPursuit({3, 4, 1, 1, 2, 7, 21, 26, Values::Specials, pursuittest::Masks::Mixed}, 25); }},
        {"joint_pursuit, one image, zeros", [=] { return runJointPursuit({1, 5, 2, 1, 1, 6, 19, 17, Values::Zeros, pursuittest::Masks::Zeros}, 26); }},
        {"joint_pursuit, one column of interior", [=] { return runJointPursuit({4, 3, 1, 1, 1, 5, 7, 22, Values::Spread, pursuittest::Masks::Workload}, 27); }},
        {"joint_pursuit, empty interior", [=] { return runJointPursuit({2, 3, 2, 1, 2, 3, 8, 8, Values::Spread, pursuittest::Masks::Ones}, 28); }},
        {"equalize_f32, bands of columns and rows", [=] { return runEqualize<float>({150, 290, 3, 2, 4, 3, 0.2, Values::Spread}, 18); }},
        {"equalize_f64, bands of columns and rows", [=] { return runEqualize<double>({150, 290, 3, 2, 4, 3, 0.2, Values::Spread}, 19); }},
        {"equalize_f32, NaN, -0, ties", [=] { return runEqualize<float>({70, 40, 4, 1, 2, 5, 0.5, Values::Specials}, 20); }},
        {"equalize_f64, zeros of both signs", [=] { return runEqualize<double>({90, 30, 2, 1, 1, 1, 0.3, Values::Zeros}, 21); }},
        {"equalize_f32, one column", [=] { return runEqualize<float>({1, 60, 3, 1, 0, 2, 0.1, Values::Spread}, 22); }},
        {"equalize_f64, empty inner rectangle", [=] { return runEqualize<double>({9, 80, 2, 3, 2, 2, 0.1, Values::Spread}, 23); }},
    };
    return cases;
}

// Splits every job, whatever its size, for the life of a test.
class SplitEverything {
public:
    SplitEverything() { setParallelWorkThreshold(0); }
    // Runs even when an ASSERT leaves the test early, so the threshold and thread count set here
    // do not carry over into later tests.
    ~SplitEverything() {
        resetParallelWorkThreshold();
        setCallThreadCount(1);
    }
};

// Takes one reference record per case, then repeats the case at each thread count. Since 1 is
// among the counts, a difference that comes from the target alone shows up there, apart from those
// that need a split.
TEST(Threads, EveryKernelEveryTargetEveryThreadCount) {
    SplitEverything split;
    const int32_t threadCounts[] = {1, 2, 3, 7, 16};
    for (const KernelCase& c : kernelCases()) {
        Bytes reference;
        {
            // The inner block ends this object's life before targetUnderTest() is asked and the
            // next target is forced.
            fasttest::ForcedTarget plain(SimdTarget::Plain);
            setCallThreadCount(1);
            reference = c.run();
        }
        // Two empty records would compare equal, so an empty one has to fail here.
        ASSERT_FALSE(reference.empty()) << c.name;
        const SimdTarget target = fasttest::targetUnderTest();
        fasttest::ForcedTarget forced(target);
        for (int32_t threads : threadCounts) {
            setCallThreadCount(threads);
            const Bytes got = c.run();
            // Has to come before the scan, which is bounded by got.size() alone and uses the same
            // index on reference.
            ASSERT_EQ(got.size(), reference.size()) << c.name;
            size_t first = 0;
            while (first < got.size() && got[first] == reference[first]) ++first;
            // first equals the size when no byte differs. Otherwise it locates the value: in a
            // saturate record, byte 10 lies in float 2 (10 / 4) of the maps laid end to end.
            // EXPECT rather than ASSERT lets the remaining thread counts run.
            EXPECT_EQ(first, got.size()) << c.name << " on " << simdTargetName(target) << " at " << threads
                                         << " threads: first differing byte " << first << " of " << got.size();
        }
    }
}

}  // namespace
