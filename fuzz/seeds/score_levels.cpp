// Small valid calls of score_levels, argument by argument as its table
// (plugins/score_levels.cpp) declares them: two levels at two angles with
// the correlation, one of them widened; one level without it; no levels;
// two tiles of one level, the first given a top from an earlier run.
#include <cmath>

#include "fuzz/seed_maker.h"

namespace fuzzseeds {

// Each call is 23 arguments from model followed by 19 for its levels or tiles. The two parts must
// keep these lengths, since a table reads arguments by position.
std::vector<Args> seedCalls(Workspace& ws) {
    Maker m(ws);
    // O = 2, H = 1, one scale: 9 taps a kernel.
    auto model = [&](int angles, int withCorrelation) {
        // Only the angle count and the correlation flag vary between calls. The flag also sizes
        // the last array, 9 elements or none, so the two must stay in step. Each use draws new
        // kernel values, 2 * 9 = 18 per array.
        return Args{m.d(2),           m.d(1),         m.d(1),         m.values(18, mxDOUBLE_CLASS),
                    m.values(18, mxDOUBLE_CLASS),     m.d(1),         m.d(1),         m.d(1),
                    m.d(1),           m.d(1),         m.d(angles),    m.d(2),
                    m.vec({0, 1, 1, 0}), m.vec({0, 1, -1, 0}), m.vec({0, 0, 1, -1}), m.vec({1, 0.5}),
                    m.vec({0.25, 0}), m.d(3),         m.d(3),         m.d(2),
                    m.d(2),           m.d(withCorrelation), m.values(withCorrelation ? 9 : 0, mxDOUBLE_CLASS)};
    };
    // Takes the first part by value, so it can be extended and returned without touching the
    // caller's list.
    auto join = [](Args a, const Args& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // In the second part, filled maps hold the product of the second and third arguments, 10 * 9 =
    // 90, and result maps that of the fifth and seventh, 6 * 5 = 30. The single-class result grid
    // needs one column per angle, hence 2 in the first call and 1 in the others. With no levels
    // the per-level vectors and grids are empty, though the model part is still complete. NAN
    // fills the places that have no top from an earlier run; only the last call supplies one, 2.5.
    return {
        join(model(2, 1), {m.d(2), m.vec({10, 8}), m.vec({9, 8}), m.vec({2, 2}), m.vec({6, 4}), m.vec({2, 2}),
                           m.vec({5, 4}), m.vec({0, 1}), m.vec({0, 0}), m.vec({0.1, 0.2}), m.vec({0, 0}), m.vec({0.3, 0.3}),
                           m.grid({90, 64}, 1, mxDOUBLE_CLASS, true), m.grid({30, 16}, 2, mxSINGLE_CLASS, false),
                           m.grid({30, 16}, 1, mxDOUBLE_CLASS, false), m.grid({30, 16}, 1, mxDOUBLE_CLASS, false),
                           m.vec({NAN, NAN}), m.zeros(2), m.zeros(2)}),
        join(model(1, 0), {m.d(1), m.vec({9}), m.vec({9}), m.vec({2}), m.vec({5}), m.vec({2}), m.vec({5}),
                           m.vec({0}), m.vec({0}), m.vec({0.05}), m.vec({0}), m.vec({0.25}),
                           m.grid({81}, 1, mxDOUBLE_CLASS, true), m.grid({25}, 1, mxSINGLE_CLASS, false),
                           m.grid({25}, 1, mxDOUBLE_CLASS, false), m.grid({25}, 1, mxDOUBLE_CLASS, false),
                           m.vec({NAN}), m.zeros(1), m.zeros(1)}),
        join(model(1, 1), {m.d(0), m.vec({}), m.vec({}), m.vec({}), m.vec({}), m.vec({}), m.vec({}), m.vec({}),
                           m.vec({}), m.vec({}), m.vec({}), m.vec({}), m.grid({}, 1, mxDOUBLE_CLASS, true),
                           m.grid({}, 1, mxSINGLE_CLASS, false), m.grid({}, 1, mxDOUBLE_CLASS, false),
                           m.grid({}, 1, mxDOUBLE_CLASS, false), m.vec({}), m.zeros(0), m.zeros(0)}),
        join(model(1, 1), {m.d(2), m.vec({10, 10}), m.vec({9, 9}), m.vec({2, 2}), m.vec({6, 6}), m.vec({2, 2}),
                           m.vec({5, 5}), m.vec({0, 0}), m.vec({0, 0}), m.vec({0.1, 0.1}), m.vec({1, 1}),
                           m.vec({0.3, 0.3}), m.grid({90, 90}, 1, mxDOUBLE_CLASS, true),
                           m.grid({30, 30}, 1, mxSINGLE_CLASS, false), m.grid({30, 30}, 1, mxDOUBLE_CLASS, false),
                           m.grid({30, 30}, 1, mxDOUBLE_CLASS, false), m.vec({2.5, NAN}), m.zeros(2), m.zeros(2)}),
    };
}

}  // namespace fuzzseeds
