// match_score through its real mexFunction in the own host: the cell layout
// of the pooled grid against a direct reference, memory left to the host, and
// the bad calls, which must leave every written array as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/own/own_host.h"
#include "tests/cpp/expect_mex_error.h"

namespace {

using ownhost::Workspace;

// Holds one complete argument list for match_score, plus plain copies of the inputs that
// reference() reads. A test that changes an input after construction has to change both the member
// and the matching entry of args, or the reference and the call work on different data.
struct ScoreArgs {
    Workspace ws;
    int N, O;
    std::vector<int> X, Y;
    std::vector<double> orient, dx, dy, weight, offset;
    mxArray* pooled;
    mxArray* scores;
    mxArray* peakScore;
    mxArray* peakX;
    mxArray* peakY;
    std::vector<const mxArray*> args;

    // The fraction f sets the region scored in each image, from about X * (0.5 - f) to X * (0.5 +
    // f), and likewise in y. The generator is seeded explicitly, so two objects built with the
    // same arguments hold the same maps and their results can be compared bit for bit.
    ScoreArgs(std::vector<int> xs, std::vector<int> ys, int o, double f, unsigned seed = 1)
        : N(static_cast<int>(xs.size())), O(o), X(xs), Y(ys) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> value(-1.0f, 3.0f);
        pooled = ws.cell(N, O);
        scores = ws.cell(1, N);
        for (int i = 0; i < N; ++i) {
            const size_t count = static_cast<size_t>(X[i] * Y[i]);
            for (int j = 0; j < O; ++j) {
                mxArray* p = ws.numeric(mxSINGLE_CLASS, count, 1);
                for (size_t k = 0; k < count; ++k) ownhost::dataOf<float>(p)[k] = value(rng);
                // The cell array is N by O in column-major order, so image i at orientation j is
                // cell i + N * j. With N = 2, image 1 at orientation 1 is cell 3.
                ws.setCell(pooled, i + N * j, p);
            }
            mxArray* s = ws.numeric(mxSINGLE_CLASS, count + 3, 1);  // larger than needed
            // The fill value marks pixels the call must leave alone: those outside the scored
            // region and the three spare elements at the end. reference() copies it, so a stray
            // write shows up as a difference.
            for (size_t k = 0; k < count + 3; ++k) ownhost::dataOf<float>(s)[k] = 77.0f;
            ws.setCell(scores, i, s);
        }
        // Because 0.5 rounds to 1, these defaults need O of at least 2. A test with a single
        // orientation has to replace them.
        orient = {0, 1, 0.5, 0};  // 0.5 rounds to 1
        dx = {0, -2, 3, 1.5};
        dy = {1, 0, -1, 40};  // the last element is always outside
        weight = {1.0, 0.5, -2.0, 1.0};
        offset = {0.25, 0.0, 0.125, 1.0};
        // One entry more than there are images, so that a test can check that the entry past the
        // last image is kept. It also gives the call without images something to compare.
        peakScore = ws.numeric(mxSINGLE_CLASS, N + 1, 1);
        peakX = ws.numeric(mxDOUBLE_CLASS, N + 1, 1);
        peakY = ws.numeric(mxDOUBLE_CLASS, N + 1, 1);
        std::vector<double> ex(X.begin(), X.end()), ey(Y.begin(), Y.end());
        // The position in this list is one less than the argument number in the error messages:
        // args[5] is argument 6, the orientations, and args[15] is f. The scalar 4 is the number
        // of elements and has to match the length of the five element vectors.
        args = {ws.scalar(N),       ws.doubles(ex),     ws.doubles(ey),     ws.scalar(O),       ws.scalar(4),
                ws.doubles(orient), ws.doubles(dx),     ws.doubles(dy),     ws.doubles(weight), ws.doubles(offset),
                pooled,             scores,             peakScore,          peakX,              peakY,
                ws.scalar(f)};
    }
    float* pool(int i, int j) const { return ownhost::dataOf<float>(mxGetCell(pooled, i + N * j)); }
    float* score(int i) const { return ownhost::dataOf<float>(mxGetCell(scores, i)); }

    // Every written array, bit for bit.
    std::vector<std::vector<unsigned char>> snapshot() const {
        // The score maps come first, in cell order, and then the three peak arrays, so entry 0 is
        // the first image's map whenever there is one. Empty cells are skipped, which would shift
        // the entries after them.
        std::vector<std::vector<unsigned char>> out;
        for (int i = 0; i < static_cast<int>(mxGetNumberOfElements(scores)); ++i) {
            const mxArray* s = mxGetCell(scores, i);
            if (s != nullptr) out.push_back(*s->storage);
        }
        for (const mxArray* a : {peakScore, peakX, peakY}) out.push_back(*a->storage);
        return out;
    }
};

// Direct reference of one image: region, sum in element order, first peak.
struct ImageResult {
    std::vector<float> score;
    float peak;
    double x, y;
};

// Has to run before the call under test, because it starts from the current contents of the score
// map. Coordinates are 1-based, as in the reported peaks, while i and the orientations count from
// 0.
ImageResult reference(const ScoreArgs& a, int i, double f) {
    const int X = a.X[i], Y = a.Y[i];
    // Both ends are rounded half up and belong to the region. With X = 11 and f = 0.3 they are
    // floor(2.2 + 0.5) = 2 and floor(8.8 + 0.5) = 9. With f = 0.5 the lower end becomes 0, which
    // lies outside the image.
    const int xs = static_cast<int>(std::floor((X * 0.5 - X * f) + 0.5));
    const int xe = static_cast<int>(std::floor((X * f + X * 0.5) + 0.5));
    const int ys = static_cast<int>(std::floor((Y * 0.5 - Y * f) + 0.5));
    const int ye = static_cast<int>(std::floor((Y * f + Y * 0.5) + 0.5));
    // The peak starts at -1e10 with position 0, 0, and stays so when the region is empty.
    ImageResult r = {std::vector<float>(a.score(i), a.score(i) + X * Y + 3), -1e10f, 0, 0};
    for (int x = xs; x <= xe; ++x) {
        for (int y = ys; y <= ye; ++y) {
            float s = 0.0f;
            for (size_t k = 0; k < a.orient.size(); ++k) {
                const int u = x + static_cast<int>(std::floor(a.dx[k] + 0.5));
                const int v = y + static_cast<int>(std::floor(a.dy[k] + 0.5));
                const int o = static_cast<int>(std::floor(a.orient[k] + 0.5));
                if (u >= 1 && u <= X && v >= 1 && v <= Y) {
                    // The product and the offset are combined in double before the running sum is
                    // added, and the sum is rounded to float after each element. The maps are
                    // compared bit for bit, so another grouping or a sum kept in double could fail
                    // the test.
                    s = static_cast<float>((static_cast<double>(a.pool(i, o)[(u - 1) + X * (v - 1)]) * a.weight[k] -
                                            a.offset[k]) + static_cast<double>(s));
                } else {
                    // An element that falls outside the image adds no response but still costs its
                    // offset. The fourth default element, moved by 40 in y, takes this path for
                    // all the image sizes used here and lowers each score by 1.
                    s = static_cast<float>(static_cast<double>(s) - a.offset[k]);
                }
            }
            r.score[(x - 1) + X * (y - 1)] = s;
            // The strict comparison keeps the first of equal scores, with x in the outer loop and
            // y in the inner one. Swapping the loops could report another position for a tie.
            if (s > r.peak) {
                r.peak = s;
                r.x = x;
                r.y = y;
            }
        }
    }
    return r;
}

TEST(MatchScoreAdapter, ScoresEveryImageLikeTheReference) {
    const double f = 0.3;
    ScoreArgs a({11, 8, 20}, {9, 14, 5}, 3, f);
    // These round to 0, 2, 2 and 0, so the highest orientation is used, 1.5 goes up and 0.49 goes
    // down.
    a.orient = {0, 2, 1.5, 0.49};
    a.args[5] = a.ws.doubles(a.orient);
    a.args.push_back(a.ws.scalar(99));  // extra trailing arguments are ignored
    std::vector<ImageResult> want;
    for (int i = 0; i < a.N; ++i) want.push_back(reference(a, i, f));
    ownhost::dataOf<float>(a.peakScore)[a.N] = 5.0f;
    const ownhost::CallReport report = ownhost::callMex(0, a.args);
    // The pooled table (N * O pointers) and the score list (N) are left to the host.
    EXPECT_EQ(report.leftoverBytes, (std::vector<size_t>{9 * sizeof(void*), 3 * sizeof(void*)}));
    EXPECT_EQ(report.blocksAllocated, 4u);  // the two tables, the sharing registry and the row blocks
    for (int i = 0; i < a.N; ++i) {
        SCOPED_TRACE(testing::Message() << "image " << i);
        // The comparison covers the whole array, so it also checks the pixels outside the region
        // and the three spare elements, not just the computed scores.
        EXPECT_EQ(std::memcmp(a.score(i), want[i].score.data(), want[i].score.size() * sizeof(float)), 0);
        EXPECT_EQ(ownhost::dataOf<float>(a.peakScore)[i], want[i].peak);
        EXPECT_EQ(ownhost::dataOf<double>(a.peakX)[i], want[i].x);
        EXPECT_EQ(ownhost::dataOf<double>(a.peakY)[i], want[i].y);
        // Guards the test itself: a reference peak still at x = 0 would mean an empty region, and
        // the comparisons above would show little.
        EXPECT_GT(want[i].x, 0.0);
    }
    EXPECT_EQ(ownhost::dataOf<float>(a.peakScore)[a.N], 5.0f);  // beyond N
}

TEST(MatchScoreAdapter, CallsThatWriteLittleOrNothing) {
    {
        SCOPED_TRACE("no images");
        ScoreArgs a({}, {}, 2, 0.3);
        const auto before = a.snapshot();
        ownhost::callMex(0, a.args);
        EXPECT_EQ(a.snapshot(), before);
    }
    {
        // f = -0.5 leaves every region empty, so even an image of extent 0
        // is valid; only the peak entries are written.
        SCOPED_TRACE("empty regions");
        // For the first image x would run from 6 to 0, so nothing is scored. For the second, with
        // X = 0, x runs from 0 to 0 and it is y, from 3 down to 0, that makes the region empty.
        ScoreArgs a({6, 0}, {5, 3}, 1, -0.5);
        // With O = 1 only orientation 0 exists, and the default 0.5 would round to 1.
        a.orient = {0, 0, 0, 0};
        a.args[5] = a.ws.doubles(a.orient);
        const auto before = a.snapshot();
        ownhost::callMex(0, a.args);
        EXPECT_EQ(a.snapshot()[0], before[0]);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(ownhost::dataOf<float>(a.peakScore)[i], -1e10f);
            EXPECT_EQ(ownhost::dataOf<double>(a.peakX)[i], 0.0);
            EXPECT_EQ(ownhost::dataOf<double>(a.peakY)[i], 0.0);
        }
    }
}

// A host that keeps an array compactly hands out a temporary full copy of its
// data (the own host models Octave's ranges, diagonal matrices and lazily
// kept index results by `storedAs`): a written one is refused before
// anything is written, naming the argument, cell and form; a read one is
// read from the copy with the results of a full array.
TEST(MatchScoreAdapter, CompactArraysAreRefusedWhereWrittenAndReadWhereRead) {
    struct Case {
        const char* what;
        // Picks the array out of the ScoreArgs it is given, since each case builds its own.
        std::function<mxArray*(ScoreArgs&)> array;  // the array made compact
        const char* storedAs;
        std::string refusal;  // "" when the call is accepted
    };
    const std::vector<Case> cases = {
        {"range as peakX", [](ScoreArgs& a) { return a.peakX; }, "double_range", "argument 14 (peakX) is a range"},
        {"diagonal peakScore", [](ScoreArgs& a) { return a.peakScore; }, "float diagonal matrix",
         "argument 13 (peakScore) is a diagonal matrix"},
        {"lazy index as peakY", [](ScoreArgs& a) { return a.peakY; }, "lazy_index",
         "argument 15 (peakY) is an index result kept lazily"},
        {"permutation score map", [](ScoreArgs& a) { return const_cast<mxArray*>(mxGetCell(a.scores, 1)); },
         "permutation matrix", "argument 12 (scoreMaps), cell 2, is a permutation matrix"},
        {"unknown form", [](ScoreArgs& a) { return a.peakX; }, "some other form",
         "stored in a compact form (some other form)"},
        {"range as extentsX", [](ScoreArgs& a) { return const_cast<mxArray*>(a.args[1]); }, "double_range", ""},
        {"lazy index as weights", [](ScoreArgs& a) { return const_cast<mxArray*>(a.args[8]); }, "lazy_index", ""},
        {"diagonal pooled map", [](ScoreArgs& a) { return const_cast<mxArray*>(mxGetCell(a.pooled, 3)); },
         "float diagonal matrix", ""},
    };
    // The baseline for the accepted cases. It has the same sizes, f and default seed as the object
    // built in the loop, so equal snapshots mean that the compact form changed no result.
    ScoreArgs plain({6, 7}, {7, 5}, 2, 0.25);
    ownhost::callMex(0, plain.args);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreArgs a({6, 7}, {7, 5}, 2, 0.25);
        c.array(a)->storedAs = c.storedAs;
        const auto before = a.snapshot();
        if (!c.refusal.empty()) {
            expectMexError(0, a.args, "match_score:notWritable", c.refusal);
            EXPECT_EQ(a.snapshot(), before) << "a refused call wrote";
            continue;
        }
        ownhost::callMex(0, a.args);
        EXPECT_EQ(a.snapshot(), plain.snapshot());
    }
}

TEST(MatchScoreAdapter, BadCallsRaiseBeforeWriting) {
    auto cellOf = [](const mxArray* cells, int k) { return const_cast<mxArray*>(mxGetCell(cells, k)); };
    // Each entry changes one thing in the valid call built at the end of the test. Sizes sit just
    // under the limit: cell 3 of the pooled maps is image 1 at the second orientation and needs 11
    // * 9 = 99 elements but gets 98, and the second score map needs 8 * 14 = 112 but gets 111.
    // Rounding decides others: -0.6 becomes -1, and 2147483647.5 becomes 2147483648, one past the
    // largest 32-bit integer.
    const std::vector<BadCall<ScoreArgs>> cases = {
        {"more images than cells", [](ScoreArgs& a) { a.args[0] = a.ws.scalar(3); }, "match_score:tooSmall",
         "argument 11 (pooledMaps)"},
        {"region reaching outside", [](ScoreArgs& a) { a.args[15] = a.ws.scalar(0.5); }, "match_score:outOfRange",
         "image 1"},
        {"region of an image of extent 0", [](ScoreArgs& a) { a.args[2] = a.ws.doubles({9, 0}); },
         "match_score:outOfRange", "image 2"},
        {"too few score cells", [](ScoreArgs& a) { a.args[11] = a.ws.cell(1, 1); }, "match_score:tooSmall",
         "argument 12 (scoreMaps)"},
        {"too few extents", [](ScoreArgs& a) { a.args[1] = a.ws.doubles({11}); }, "match_score:tooSmall",
         "argument 2 (extentsX)"},
        {"too few orientations", [](ScoreArgs& a) { a.args[5] = a.ws.doubles({0, 1, 1}); }, "match_score:tooSmall",
         "argument 6 (elementOrientation)"},
        {"orientation equal to O", [](ScoreArgs& a) { a.args[5] = a.ws.doubles({0, 2, 1, 0}); },
         "match_score:outOfRange", "entry 2"},
        {"orientation rounding to -1", [](ScoreArgs& a) { a.args[5] = a.ws.doubles({0, 1, 1, -0.6}); },
         "match_score:outOfRange", "entry 4"},
        {"displacement beyond 32 bits", [](ScoreArgs& a) { a.args[7] = a.ws.doubles({0, 0, 2147483647.5, 0}); },
         "match_score:outOfRange", "argument 8 (elementDy)"},
        {"too few offsets", [](ScoreArgs& a) { a.args[9] = a.ws.doubles({1, 1}); }, "match_score:tooSmall",
         "argument 10 (elementOffset)"},
        {"peak y too short", [](ScoreArgs& a) { a.args[14] = a.ws.numeric(mxDOUBLE_CLASS, 1, 1); },
         "match_score:tooSmall", "argument 15 (peakY)"},
        {"small pooled map", [](ScoreArgs& a) { a.ws.setCell(a.pooled, 2, a.ws.numeric(mxSINGLE_CLASS, 98, 1)); },
         "match_score:tooSmall", "cell 3"},
        {"small score map", [](ScoreArgs& a) { a.ws.setCell(a.scores, 1, a.ws.numeric(mxSINGLE_CLASS, 111, 1)); },
         "match_score:tooSmall", "argument 12 (scoreMaps), cell 2"},
        {"complex score map", [=](ScoreArgs& a) { cellOf(a.scores, 0)->complex = true; }, "match_score:wrongClass",
         "cell 1"},
        {"score map shares a pooled map",
         [](ScoreArgs& a) { a.ws.setCell(a.scores, 0, a.ws.sharedCopy(mxGetCell(a.pooled, 0))); },
         "match_score:sharedData", "shares its data with"},
        {"score maps share one array", [](ScoreArgs& a) { a.ws.setCell(a.scores, 0, mxGetCell(a.scores, 1)); },
         "match_score:sharedData", "scoreMaps"},
        {"peak x is the extents vector", [](ScoreArgs& a) { a.args[13] = a.ws.sharedCopy(a.args[1]); },
         "match_score:sharedData", "argument 2 (extentsX)"},
        {"peak y shares peak x", [](ScoreArgs& a) { a.args[14] = a.ws.sharedCopy(a.peakX); },
         "match_score:sharedData", "peakX"},
        {"peak score shares a score map", [](ScoreArgs& a) { a.args[12] = a.ws.sharedCopy(mxGetCell(a.scores, 1)); },
         "match_score:sharedData", "peakScore"},
    };
    // The sizes in the cases above follow from these extents and O = 2, so changing them here
    // means working those numbers out again.
    expectBadCalls(cases, [] { return ScoreArgs({11, 8}, {9, 14}, 2, 0.3); });
}

}  // namespace
