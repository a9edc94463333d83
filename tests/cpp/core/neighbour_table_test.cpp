// Neighbourhood table and local maximum search on hand-made fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "host/own/own_host.h"
#include "elements/local_max_search.h"
#include "elements/neighbour_table.h"

namespace {

// One table entry read back: the displacement, plus the orientation reached after the shift, which
// is an absolute index and not a difference.
struct Move {
    int dx, dy, orientation;
};

// Gathers the three parallel arrays of orientation o into one list in entry order, so index e here
// is the same e that a search reports as its winner.
std::vector<Move> rowOf(const NeighbourTable& t, int o) {
    std::vector<Move> row;
    for (int e = 0; e < t.entryCount; ++e) row.push_back({t.deltaX[o][e], t.deltaY[o][e], t.shiftedOrientation[o][e]});
    return row;
}

// Position slot p of orientation o, as the displacement of its first entry.
Move positionSlot(const NeighbourTable& t, int o, int p, int S) {
    // Entries are grouped by position slot, with 2S + 1 orientation slots in each group. With S =
    // 1, slot 2 starts at entry 6.
    const int e = (2 * S + 1) * p;
    return {t.deltaX[o][e], t.deltaY[o][e], t.shiftedOrientation[o][e]};
}

struct TableCase {
    int O, L, S, o;
    // Slot 0 is no step, then steps come in pairs with the negative first: -1, +1, -2, +2. Slot 3
    // is therefore step -2.
    std::vector<std::pair<int, int>> displacements;  // by position slot
    // Shifts follow the same order, 0, -1, +1, -2, +2, and wrap around O. For O = 4 and o = 3,
    // shift +1 gives 0.
    std::vector<int> shifted;                        // by orientation slot
};

TEST(NeighbourTable, WorkedValues) {
    // Each step is rounded to whole cells on its own: for O = 8, o = 1, step 1 is (1, 0) but step
    // 2 is (2, 1). Two steps may also share a cell, as in the first case.
    const std::vector<TableCase> cases = {
        {4, 2, 1, 1, {{0, 0}, {-1, -1}, {1, 1}, {-1, -1}, {1, 1}}, {1, 0, 2}},
        {4, 1, 1, 3, {{0, 0}, {1, -1}, {-1, 1}}, {3, 2, 0}},
        {6, 1, 0, 1, {{0, 0}, {-1, 0}, {1, 0}}, {1}},
        {6, 1, 0, 5, {{0, 0}, {1, -1}, {-1, 1}}, {5}},
        {8, 3, 0, 1, {{0, 0}, {-1, 0}, {1, 0}, {-2, -1}, {2, 1}, {-3, -1}, {3, 1}}, {1}},
        {1, 0, 1, 0, {{0, 0}}, {0, 0, 0}},
        {3, 0, 3, 1, {{0, 0}}, {1, 0, 2, 2, 0, 1, 1}},  // S = O: shifts of +-O read o itself
    };
    const size_t before = ownhost::liveBlockCount();
    for (const TableCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "O=" << c.O << " L=" << c.L << " S=" << c.S << " o=" << c.o);
        NeighbourTable t = buildNeighbourTable(c.O, c.L, c.S);
        // An ASSERT, because the loops below index the row by sizes derived from this count. The
        // first case needs 5 * 3 = 15 entries.
        ASSERT_EQ(t.entryCount, (2 * c.L + 1) * (2 * c.S + 1));
        for (size_t p = 0; p < c.displacements.size(); ++p) {
            const Move m = positionSlot(t, c.o, static_cast<int>(p), c.S);
            EXPECT_EQ(m.dx, c.displacements[p].first) << "slot " << p;
            EXPECT_EQ(m.dy, c.displacements[p].second) << "slot " << p;
        }
        // The first 2S + 1 entries belong to position slot 0, so row[q] alone runs through the
        // orientation shifts.
        const std::vector<Move> row = rowOf(t, c.o);
        for (size_t q = 0; q < c.shifted.size(); ++q) EXPECT_EQ(row[q].orientation, c.shifted[q]) << "slot " << q;
        // Every position slot repeats its displacement over all orientation slots.
        for (int e = 0; e < t.entryCount; ++e) {
            // The quotient is the position slot and the remainder the orientation slot: with S =
            // 1, entry 7 is position slot 2, orientation slot 1.
            const int p = e / (2 * c.S + 1);
            EXPECT_EQ(row[e].dx, positionSlot(t, c.o, p, c.S).dx);
            EXPECT_EQ(row[e].orientation, row[e % (2 * c.S + 1)].orientation);
        }
        // 3 arrays of O + 1 blocks each.
        EXPECT_EQ(ownhost::liveBlockCount(), before + 3 * (c.O + 1));
        releaseNeighbourTable(t);
        EXPECT_EQ(ownhost::liveBlockCount(), before);
    }
}

// Response grid of one image with O orientations, X x Y each.
struct Grid {
    int O, X, Y;
    std::vector<std::vector<float>> maps;
    // These point into the buffers of maps, so maps must not be resized once they are filled, and
    // a copied Grid would still point at the original's data.
    std::vector<const float*> pointers;
    Grid(int o, int x, int y, float fill = 0.0f) : O(o), X(x), Y(y), maps(o, std::vector<float>(x * y, fill)) {
        for (auto& m : maps) pointers.push_back(m.data());
    }
    // x and y count from 1 and x runs fastest, while o counts from 0. With X = 4, (2, 3) is offset
    // 1 + 4 * 2 = 9.
    float& at(int o, int x, int y) { return maps[o][(x - 1) + X * (y - 1)]; }
    // One row, since there is a single image. The view borrows the pointer list, so the Grid must
    // outlive it.
    MapGrid<const float> grid() const { return {pointers.data(), 1}; }
};

struct SearchCase {
    const char* what;
    int O, L, S;
    int orientation, x, y;
    std::vector<std::tuple<int, int, int, float>> values;  // (o, x, y, value) on a background
    float background;
    float expectedValue;
    // Entry index in the table row, (2S + 1) * position slot + orientation slot; 0 also when
    // nothing wins.
    int expectedWinner;
};

TEST(LocalMaxSearch, Cases) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected results describe a search that starts at -1e10 with winner 0 and accepts a
    // value only if it is strictly greater. That is why ties keep the earlier entry and NaN loses.
    const std::vector<SearchCase> cases = {
        {"L = S = 0 reads the position itself", 4, 0, 0, 2, 3, 3, {{2, 3, 3, 7.0f}}, 1.0f, 7.0f, 0},
        {"L = S = 0 with NaN gives -1e10", 4, 0, 0, 2, 3, 3, {{2, 3, 3, nan}}, 1.0f, -1e10f, 0},
        {"values at -1e10 never win", 2, 1, 1, 0, 3, 3, {}, -1e10f, -1e10f, 0},
        {"all NaN", 2, 1, 1, 0, 3, 3, {}, nan, -1e10f, 0},
        {"ties go to entry 0", 4, 2, 1, 1, 3, 3, {}, 5.0f, 5.0f, 0},
        // O = 4, orientation 1: steps -1 and -2 both land on (-1, -1); step -1 (entry 3) wins.
        {"equal displacement, smaller step wins", 4, 2, 0, 1, 3, 3, {{1, 2, 2, 9.0f}}, 0.0f, 9.0f, 1},
        {"shift -1 of orientation 0 reads O - 1", 4, 0, 1, 0, 2, 2, {{3, 2, 2, 4.0f}}, 0.0f, 4.0f, 1},
        {"shift +1 of orientation O - 1 reads 0", 4, 0, 1, 3, 2, 2, {{0, 2, 2, 4.0f}}, 0.0f, 4.0f, 2},
        {"negative shift beats positive on a tie", 4, 0, 1, 1, 2, 2, {{0, 2, 2, 4.0f}, {2, 2, 2, 4.0f}}, 0.0f, 4.0f, 1},
        {"border: entries outside are skipped", 1, 2, 0, 0, 1, 1, {{0, 3, 1, 6.0f}}, 0.0f, 6.0f, 4},
        {"outside the map entirely", 1, 1, 0, 0, -5, 2, {}, 3.0f, -1e10f, 0},
        {"far outside does not wrap", 1, 1, 0, 0, 2147483647, 2147483647, {}, 3.0f, -1e10f, 0},
        {"O = 1, S = 1 reads the same map thrice", 1, 0, 1, 0, 2, 2, {{0, 2, 2, 2.0f}}, 0.0f, 2.0f, 0},
        {"NaN at entry 0 lets another win", 1, 1, 0, 0, 2, 2, {{0, 2, 2, nan}, {0, 1, 2, 1.0f}}, 0.0f, 1.0f, 1},
        {"positive zero beats nothing: -0 at entry 0 stays", 1, 1, 0, 0, 2, 2, {{0, 2, 2, -0.0f}}, 0.0f, -0.0f, 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g(c.O, 4, 4, c.background);
        for (const auto& [o, x, y, v] : c.values) g.at(o, x, y) = v;
        NeighbourTable t = buildNeighbourTable(c.O, c.L, c.S);
        const SearchResult r = localMaxSearch(t, g.grid(), 4, 4, 0, c.orientation, c.x, c.y);
        // -0 and +0 compare equal, so the value check alone would miss a changed sign of zero.
        EXPECT_EQ(std::signbit(r.value), std::signbit(c.expectedValue));
        EXPECT_EQ(r.value, c.expectedValue);
        EXPECT_EQ(r.winner, c.expectedWinner);
        releaseNeighbourTable(t);
    }
}

TEST(LocalMaxSearch, ReadsOnlyTheImageRowOfTheGrid) {
    // Two images of different sizes in one grid (rows = images).
    std::vector<float> a0(2 * 2, 1.0f), b0(3 * 1, 8.0f);
    // With one orientation the grid is just one map per image, in image order.
    const float* maps[2] = {a0.data(), b0.data()};
    NeighbourTable t = buildNeighbourTable(1, 1, 0);
    const MapGrid<const float> grid = {maps, 2};
    // Every map is constant, so the value tells which image was read: 8 for image 1, 1 for image
    // 0. The extents passed must be those of the same image.
    EXPECT_EQ(localMaxSearch(t, grid, 3, 1, 1, 0, 2, 1).value, 8.0f);
    EXPECT_EQ(localMaxSearch(t, grid, 2, 2, 0, 0, 2, 2).value, 1.0f);
    releaseNeighbourTable(t);
}

}  // namespace
