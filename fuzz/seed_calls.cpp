/*
 * Builds small argument lists, chosen by plug-in name, to serve as valid calls of that plug-in.
 * seedCalls makes one Maker over the caller's Workspace and passes it to the function for the
 * name, which writes out each call argument by argument. The lists hold only pointers to arrays in
 * the Workspace, so it must outlive them. Filled arrays draw from one number sequence in the
 * left-to-right order of the braced lists, so adding or moving one changes the values of those
 * drawn after it.
 */
#include "fuzz/seed_calls.h"

#include <cstring>

namespace fuzzseeds {

namespace {

using ownhost::Workspace;
typedef std::vector<const mxArray*> Args;

// Small arrays with values in quarter steps from -1 to 4 (one byte each in the
// fuzz encoding), the same for every build.
class Maker {
public:
    explicit Maker(Workspace& ws) : ws_(ws) {}

    mxArray* d(double v) { return ws_.scalar(v); }
    mxArray* vec(const std::vector<double>& values) { return ws_.doubles(values); }
    mxArray* zeros(size_t count, mxClassID id = mxDOUBLE_CLASS) { return ws_.numeric(id, count, 1); }
    mxArray* values(size_t count, mxClassID id, bool positive = false) {
        mxArray* a = ws_.numeric(id, count, 1);
        for (size_t k = 0; k < count; ++k) {
            state_ = state_ * 1103515245u + 12345u;
            // The draw is 0 to 20, so v runs from -1 to 4, or from 0 to 5 when positive, which
            // still allows zero. From state 7 the first draw is 52332 % 21 = 0, giving -1 or 0.
            const double v = static_cast<double>((state_ >> 16) % 21) / 4.0 - (positive ? 0.0 : 1.0);
            if (id == mxDOUBLE_CLASS) ownhost::dataOf<double>(a)[k] = v;
            if (id == mxSINGLE_CLASS) ownhost::dataOf<float>(a)[k] = static_cast<float>(v);
            if (id == mxINT32_CLASS) ownhost::dataOf<int32_t>(a)[k] = static_cast<int32_t>(4 * v);
            // Adding 4 maps the lowest v, -1, to 0; converting a negative double to an unsigned
            // type is undefined.
            if (id == mxUINT32_CLASS) ownhost::dataOf<uint32_t>(a)[k] = static_cast<uint32_t>(4 * v + 4);
        }
        return a;
    }
    // An N x O grid of unshared maps: image i's maps have counts[i] elements.
    mxArray* grid(const std::vector<size_t>& counts, size_t columns, mxClassID id, bool filled,
                  bool positive = false) {
        const size_t rows = counts.size();
        mxArray* cells = ws_.cell(rows, columns);
        for (size_t j = 0; j < columns; ++j) {
            for (size_t i = 0; i < rows; ++i) {
                // Cells are numbered down the columns: with counts {20, 24} and 3 columns, row 1
                // of column 2 is cell 1 + 2 * 2 = 5, with 24 elements. Empty counts give no cells,
                // while {0} gives a row of maps without elements.
                ws_.setCell(cells, i + rows * j, filled ? values(counts[i], id, positive) : zeros(counts[i], id));
            }
        }
        return cells;
    }

private:
    Workspace& ws_;
    unsigned state_ = 7;
};

// Maps hold the product of their image's extents, 5 * 4 = 20 and 4 * 6 = 24. The second call's
// unfilled maps have 52 elements, three more than 7 * 7; the third call has no images.
std::vector<Args> peakPool(Maker& m) {
    return {
        {m.d(2), m.vec({5, 4}), m.vec({4, 6}), m.d(3), m.d(1), m.d(1), m.grid({20, 24}, 3, mxSINGLE_CLASS, true),
         m.grid({20, 24}, 3, mxSINGLE_CLASS, false)},
        {m.d(1), m.vec({7}), m.vec({7}), m.d(4), m.d(2), m.d(0), m.grid({49}, 4, mxSINGLE_CLASS, true),
         m.grid({52}, 4, mxSINGLE_CLASS, false)},
        {m.d(0), m.vec({}), m.vec({}), m.d(2), m.d(1), m.d(1), m.grid({}, 0, mxSINGLE_CLASS, true),
         m.grid({}, 0, mxSINGLE_CLASS, false)},
    };
}

// The fourth argument matches the columns of the filled grid, the fifth the length of the five
// vectors after it; the second call sets that to 0 and passes them empty.
std::vector<Args> matchScore(Maker& m) {
    return {
        {m.d(2), m.vec({8, 6}), m.vec({7, 9}), m.d(3), m.d(3), m.vec({0, 2, 1}), m.vec({0, -1, 2}), m.vec({1, 0, -2}),
         m.vec({1, 0.5, 2}), m.vec({0.25, 0, 1}), m.grid({56, 54}, 3, mxSINGLE_CLASS, true),
         m.grid({56, 54}, 1, mxSINGLE_CLASS, false), m.zeros(2, mxSINGLE_CLASS), m.zeros(2), m.zeros(2), m.d(0.25)},
        {m.d(1), m.vec({5}), m.vec({5}), m.d(1), m.d(0), m.vec({}), m.vec({}), m.vec({}), m.vec({}), m.vec({}),
         m.grid({25}, 1, mxSINGLE_CLASS, true), m.grid({25}, 1, mxSINGLE_CLASS, false), m.zeros(1, mxSINGLE_CLASS),
         m.zeros(1), m.zeros(1), m.d(0)},
    };
}

// The tenth argument gives the length of the three vectors after it, 3 and then 0.
std::vector<Args> renderModel(Maker& m) {
    return {
        {m.d(2), m.vec({9, 8}), m.vec({8, 10}), m.d(3), m.d(1), m.d(1), m.d(1),
         m.grid({72, 80}, 3, mxSINGLE_CLASS, true), m.grid({9}, 3, mxDOUBLE_CLASS, true, true), m.d(3),
         m.vec({0, 1, 2}), m.vec({3, 5, 2}), m.vec({4, 2, 6}), m.grid({72, 80}, 1, mxSINGLE_CLASS, false), m.d(2),
         m.d(1), m.d(-1)},
        {m.d(1), m.vec({6}), m.vec({6}), m.d(2), m.d(0), m.d(0), m.d(0), m.grid({36}, 2, mxSINGLE_CLASS, true),
         m.grid({1}, 2, mxDOUBLE_CLASS, true, true), m.d(0), m.vec({}), m.vec({}), m.vec({}),
         m.grid({36}, 1, mxSINGLE_CLASS, false), m.d(1), m.d(0), m.d(0)},
    };
}

// Only the maps take the class id; scalars stay double. Each map has 9 * 8 = 72 or 4 * 4 = 16
// elements, none negative.
std::vector<Args> equalize(Maker& m, mxClassID id) {
    return {
        {m.d(9), m.d(8), m.d(3), m.d(1), m.d(1), m.d(2), m.grid({72, 72, 72}, 1, id, true, true), m.d(0.1)},
        {m.d(4), m.d(4), m.d(1), m.d(1), m.d(0), m.d(0), m.grid({16}, 1, id, true, true), m.d(0)},
    };
}

// The second call keeps one image but gives it 0 * 3 elements, so its cell exists and is empty.
std::vector<Args> saturate(Maker& m) {
    return {
        {m.d(2), m.vec({4, 3}), m.vec({5, 2}), m.d(2), m.d(6), m.grid({20, 6}, 2, mxSINGLE_CLASS, true)},
        {m.d(1), m.vec({0}), m.vec({3}), m.d(1), m.d(0.5), m.grid({0}, 1, mxSINGLE_CLASS, true)},
    };
}

// The zeros array matches the eighth argument in the first call (10) and is one longer in the
// second (4 for 3).
std::vector<Args> binTally(Maker& m) {
    return {
        {m.d(2), m.d(2), m.grid({56, 56}, 2, mxDOUBLE_CLASS, true), m.d(1), m.d(8), m.d(7), m.d(0.5), m.d(10),
         m.zeros(10), m.d(4)},
        {m.d(1), m.d(1), m.grid({9}, 1, mxDOUBLE_CLASS, true), m.d(0), m.d(3), m.d(3), m.d(1), m.d(3), m.zeros(4),
         m.d(2)},
    };
}

// The first array has 6 * 5 = 30 elements, the second 10 * 9 = 90; the second call mixes the two
// four-byte integer classes.
std::vector<Args> rotateCrop(Maker& m) {
    return {
        {m.zeros(30, mxSINGLE_CLASS), m.values(90, mxSINGLE_CLASS), m.d(5), m.d(4), m.d(3), m.d(3), m.d(6), m.d(5),
         m.d(10), m.d(9), m.d(0.3)},
        {m.zeros(16, mxINT32_CLASS), m.values(25, mxUINT32_CLASS), m.d(2), m.d(2), m.d(1), m.d(1), m.d(4), m.d(4),
         m.d(5), m.d(5), m.d(0)},
    };
}

// The second call's first array has one element more than 2 * 3, and its signed source includes
// negative values.
std::vector<Args> mirrorColumns(Maker& m) {
    return {
        {m.zeros(20, mxSINGLE_CLASS), m.values(20, mxSINGLE_CLASS), m.d(4), m.d(5)},
        {m.zeros(7, mxUINT32_CLASS), m.values(6, mxINT32_CLASS), m.d(2), m.d(3)},
    };
}

std::vector<Args> jointPursuit(Maker& m) {
    // Elements in one map, not a number of maps: the product of the seventh and eighth arguments.
    const size_t maps = 9 * 8;
    return {
        {m.d(2), m.d(1), m.d(1), m.d(2), m.d(2), m.d(2), m.d(9), m.d(8),
         m.grid({maps, maps}, 2, mxSINGLE_CLASS, true, true), m.d(1), m.grid({25, 25}, 2, mxDOUBLE_CLASS, true, true),
         m.grid({9, 9}, 1, mxDOUBLE_CLASS, true, true), m.d(3), m.vec({1, 2, 3}), m.vec({0, 1, 2}),
         m.vec({0, 0.5, 1}), m.zeros(2), m.zeros(2), m.zeros(2), m.zeros(2), m.zeros(2),
         m.zeros(maps, mxSINGLE_CLASS), m.grid({maps, maps}, 1, mxSINGLE_CLASS, false)},
    };
}

}  // namespace

// An unknown name gives an empty list, not an error. The fresh Maker restarts the sequence, so a
// plug-in's values don't depend on earlier requests.
std::vector<std::vector<const mxArray*>> seedCalls(const std::string& plugin, ownhost::Workspace& ws) {
    Maker m(ws);
    if (plugin == "peak_pool") return peakPool(m);
    if (plugin == "match_score") return matchScore(m);
    if (plugin == "render_model") return renderModel(m);
    if (plugin == "equalize_f32") return equalize(m, mxSINGLE_CLASS);
    if (plugin == "equalize_f64") return equalize(m, mxDOUBLE_CLASS);
    if (plugin == "saturate") return saturate(m);
    if (plugin == "bin_tally") return binTally(m);
    if (plugin == "rotate_crop") return rotateCrop(m);
    if (plugin == "mirror_columns") return mirrorColumns(m);
    if (plugin == "joint_pursuit") return jointPursuit(m);
    return {};
}

}  // namespace fuzzseeds
