// peak_pool through its real mexFunction in the own host: results against a
// direct reference, images of different sizes, skipped images, memory left
// to the host, and the bad calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "host/own/own_host.h"
#include "tests/cpp/expect_mex_error.h"

namespace {

using ownhost::Workspace;

// Builds one peak_pool call and keeps its arrays next to the plain integers that referencePool
// reads. A test runs callMex on args, then compares pool() bit for bit with what referencePool
// computes from the same response maps. Image i at orientation j sits in cell i + N * j of both
// grids. Replacing an entry of args changes the call but not the fields, so the kernel and the
// reference can be given different limits.
struct PoolArgs {
    Workspace ws;
    int N, O, L, S;
    std::vector<int> X, Y;
    mxArray* responses;
    mxArray* pooled;
    std::vector<const mxArray*> args;

    PoolArgs(std::vector<int> xs, std::vector<int> ys, int o, int l, int s, unsigned seed = 1)
        : N(static_cast<int>(xs.size())), O(o), L(l), S(s), X(xs), Y(ys) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> value(-1.0f, 4.0f);
        responses = ws.cell(N, O);
        pooled = ws.cell(N, O);
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < O; ++j) {
                // Each extent is clamped before multiplying, so an image of 6 x -2 gets an empty
                // response map, and two negative extents could not make a positive count.
                const size_t count = static_cast<size_t>(std::max(X[i], 0) * std::max(Y[i], 0));
                mxArray* r = ws.numeric(mxSINGLE_CLASS, count, 1);
                // Rounding to quarters makes equal values common and turns a value such as -0.1
                // into -0.0. As results are compared by bits, it then matters which of two equal
                // zeros is met first.
                for (size_t k = 0; k < count; ++k) ownhost::dataOf<float>(r)[k] = std::round(value(rng) * 4) / 4;
                mxArray* p = ws.numeric(mxSINGLE_CLASS, count + 3, 1);  // larger than needed
                for (size_t k = 0; k < count + 3; ++k) ownhost::dataOf<float>(p)[k] = 77.0f;
                ws.setCell(responses, i + N * j, r);
                ws.setCell(pooled, i + N * j, p);
            }
        }
        std::vector<double> ex(X.begin(), X.end()), ey(Y.begin(), Y.end());
        args = {ws.scalar(N), ws.doubles(ex), ws.doubles(ey), ws.scalar(O),
                ws.scalar(L), ws.scalar(S),   responses,       pooled};
    }
    float* response(int i, int j) const { return ownhost::dataOf<float>(mxGetCell(responses, i + N * j)); }
    float* pool(int i, int j) const { return ownhost::dataOf<float>(mxGetCell(pooled, i + N * j)); }
};

// Direct reference: every step and shift, its own trigonometry, strict max.
float referencePool(const PoolArgs& a, int i, int o, int x, int y) {
    // For a position inside the map this start value does not survive: step 0 with slot 0 reads
    // the position itself, and the fixture's responses are at least -1.
    float best = -1e10f;
    // The constant is slightly below pi, and the rounding below depends on it. For o = 1 and O =
    // 6, sin(theta) is just under 0.5, so s = 1 gives dy = 0, where a closer value could tip it to
    // 1.
    const double theta = (o * 3.1415926) / a.O;
    for (int step = 0; step <= 2 * a.L; ++step) {
        // Steps alternate outwards from the centre: for L = 2 the order is 0, -1, 1, -2, 2. The
        // order decides which of two equal values is kept.
        const int s = (step % 2 == 1) ? -((step + 1) / 2) : step / 2;
        const int dx = static_cast<int>(std::floor(std::cos(theta) * s + 0.5));
        const int dy = static_cast<int>(std::floor(std::sin(theta) * s + 0.5));
        for (int slot = 0; slot <= 2 * a.S; ++slot) {
            const int d = (slot % 2 == 1) ? -((slot + 1) / 2) : slot / 2;
            // The remainder of a negative number is negative in C++, so O is added before the
            // second one: o = 0, d = -1, O = 6 gives -1, then 5.
            const int r = ((o + d) % a.O + a.O) % a.O;
            const int xs = x + dx, ys = y + dy;
            // A position off the map is skipped, not counted as 0, which would wrongly win where
            // the responses are all negative.
            if (xs < 1 || xs > a.X[i] || ys < 1 || ys > a.Y[i]) continue;
            const float v = a.response(i, r)[(xs - 1) + a.X[i] * (ys - 1)];
            if (v > best) best = v;
        }
    }
    return best;
}

TEST(PeakPoolAdapter, PoolsImagesOfDifferentSizesLikeTheReference) {
    PoolArgs a({9, 1, 0, 6}, {7, 1, 5, -2}, 6, 2, 1);
    const ownhost::CallReport report = ownhost::callMex(0, a.args);
    // Only the two grid tables are left to the host; the neighbourhood table was released.
    EXPECT_EQ(report.leftoverBytes, (std::vector<size_t>{4 * 6 * sizeof(void*), 4 * 6 * sizeof(void*)}));
    // 24 blocks in all; the last term is 3 arrays of O + 1 = 7 blocks for the neighbourhood table.
    EXPECT_EQ(report.blocksAllocated, 2u + 1u + 3u * 7u);
    for (int i = 0; i < a.N; ++i) {
        const int count = std::max(a.X[i], 0) * std::max(a.Y[i], 0);
        for (int o = 0; o < a.O; ++o) {
            for (int x = 1; x <= a.X[i] && a.Y[i] > 0; ++x) {
                for (int y = 1; y <= a.Y[i]; ++y) {
                    const float want = referencePool(a, i, o, x, y);
                    const float got = a.pool(i, o)[(x - 1) + a.X[i] * (y - 1)];
                    // Comparing bytes tells 0.0 from -0.0, which == would accept as equal.
                    ASSERT_EQ(std::memcmp(&want, &got, 4), 0) << "image " << i << " o " << o << " at " << x << "," << y;
                }
            }
            for (int k = count; k < count + 3; ++k) EXPECT_EQ(a.pool(i, o)[k], 77.0f) << "beyond X*Y";
        }
    }
}

TEST(PeakPoolAdapter, ZeroImagesBuildsAndReleasesTheTable) {
    PoolArgs a({}, {}, 4, 1, 1);
    a.args[6] = a.ws.cell(0, 0);
    a.args[7] = a.ws.cell(0, 0);
    const ownhost::CallReport report = ownhost::callMex(0, a.args);
    // The neighbourhood table depends on O, not on the images, so O = 4 still costs 3 * 5 blocks
    // when there are none.
    EXPECT_EQ(report.blocksAllocated, 2u + 1u + 3u * 5u);
    EXPECT_EQ(report.leftoverBytes.size(), 2u);
}

// Steps that leave every map from every position change nothing, so a limit
// far beyond the maps (which once asked for tables of gigabytes) pools like
// the reference that visits every step up to 2D + 1, D the largest extent
// less 1: the adapter clamps the limit, and the bits stay those of the full
// neighbourhood.
TEST(PeakPoolAdapter, LimitsBeyondEveryMapPoolLikeTheFullNeighbourhood) {
    struct Case {
        std::vector<int> X, Y;
        int O, S;
        double limit;
    };
    const std::vector<Case> cases = {
        {{4, 5}, {5, 4}, 2, 1, 2e9},
        {{9, 1, 0, 6}, {7, 1, 5, -2}, 6, 1, 1e8},
        {{3}, {17}, 8, 2, 1e6},
        {{1}, {1}, 1, 1, 2147483647},
    };
    for (const Case& c : cases) {
        int D = 0;
        for (size_t i = 0; i < c.X.size(); ++i) {
            if (c.X[i] >= 1 && c.Y[i] >= 1) D = std::max(D, std::max(c.X[i], c.Y[i]) - 1);
        }
        // Step 2D + 1 leaves every map because the larger of |cos| and |sin| is at least 0.707.
        // For D = 8, step 17 moves at least 12 cells along one axis.
        PoolArgs a(c.X, c.Y, c.O, 2 * D + 1, c.S, 5);
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", reference limit " + std::to_string(a.L));
        // Only the call gets the huge limit; a.L stays at 2D + 1 for referencePool.
        a.args[4] = a.ws.scalar(c.limit);
        ownhost::callMex(0, a.args);
        for (int i = 0; i < a.N; ++i) {
            for (int o = 0; o < a.O; ++o) {
                for (int x = 1; x <= a.X[i] && a.Y[i] > 0; ++x) {
                    for (int y = 1; y <= a.Y[i]; ++y) {
                        const float want = referencePool(a, i, o, x, y);
                        const float got = a.pool(i, o)[(x - 1) + a.X[i] * (y - 1)];
                        ASSERT_EQ(std::memcmp(&want, &got, 4), 0) << "image " << i << " o " << o << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(PeakPoolAdapter, BadCallsRaiseBeforeWriting) {
    const std::vector<BadCall<PoolArgs>> cases = {
        {"more images than extents", [](PoolArgs& a) { a.args[0] = a.ws.scalar(3); }, "peak_pool:tooSmall",
         "argument 2 (extentsX)"},
        {"S above O", [](PoolArgs& a) { a.args[5] = a.ws.scalar(3); }, "peak_pool:outOfRange",
         "argument 6 (orientationShiftLimit)"},
        {"too few cells", [](PoolArgs& a) { a.args[7] = a.ws.cell(2, 1); }, "peak_pool:tooSmall",
         "argument 8 (pooledMaps)"},
        {"small pooled map", [](PoolArgs& a) { a.ws.setCell(a.pooled, 1, a.ws.numeric(mxSINGLE_CLASS, 19, 1)); },
         "peak_pool:tooSmall", "cell 2"},
        {"pooled shares a response", [](PoolArgs& a) { a.ws.setCell(a.pooled, 3, a.ws.sharedCopy(mxGetCell(a.responses, 0))); },
         "peak_pool:sharedData", "shares its data with"},
        {"sparse response map",
         [](PoolArgs& a) { const_cast<mxArray*>(mxGetCell(a.responses, 0))->sparse = true; }, "peak_pool:wrongClass", ""},
    };
    // Both images need 20 elements, so a pooled map of 19 is one short. Each response map also has
    // 20, so the shared one is large enough and fails only for sharing, although it belongs to the
    // other image.
    expectBadCalls(cases, [] { return PoolArgs({4, 5}, {5, 4}, 2, 1, 1); });
}

}  // namespace
