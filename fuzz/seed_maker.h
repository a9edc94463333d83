#pragma once
// What the seed calls of fuzz/seeds/<name>.cpp are made of.
#include <cstdint>
#include <vector>

#include "fuzz/seed_calls.h"
#include "host/own/own_host.h"

namespace fuzzseeds {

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
            const double v = static_cast<double>((state_ >> 16) % 21) / 4.0 - (positive ? 0.0 : 1.0);
            if (id == mxDOUBLE_CLASS) ownhost::dataOf<double>(a)[k] = v;
            if (id == mxSINGLE_CLASS) ownhost::dataOf<float>(a)[k] = static_cast<float>(v);
            if (id == mxINT32_CLASS) ownhost::dataOf<int32_t>(a)[k] = static_cast<int32_t>(4 * v);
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
                ws_.setCell(cells, i + rows * j, filled ? values(counts[i], id, positive) : zeros(counts[i], id));
            }
        }
        return cells;
    }

private:
    Workspace& ws_;
    unsigned state_ = 7;
};

}  // namespace fuzzseeds
