// Small valid calls of match_score, argument by argument as its table
// (plugins/match_score.cpp) declares them.
#include "fuzz/seed_maker.h"

namespace fuzzseeds {

std::vector<Args> seedCalls(Workspace& ws) {
    Maker m(ws);
    return {
        {m.d(2), m.vec({8, 6}), m.vec({7, 9}), m.d(3), m.d(3), m.vec({0, 2, 1}), m.vec({0, -1, 2}), m.vec({1, 0, -2}),
         m.vec({1, 0.5, 2}), m.vec({0.25, 0, 1}), m.grid({56, 54}, 3, mxSINGLE_CLASS, true),
         m.grid({56, 54}, 1, mxSINGLE_CLASS, false), m.zeros(2, mxSINGLE_CLASS), m.zeros(2), m.zeros(2), m.d(0.25)},
        {m.d(1), m.vec({5}), m.vec({5}), m.d(1), m.d(0), m.vec({}), m.vec({}), m.vec({}), m.vec({}), m.vec({}),
         m.grid({25}, 1, mxSINGLE_CLASS, true), m.grid({25}, 1, mxSINGLE_CLASS, false), m.zeros(1, mxSINGLE_CLASS),
         m.zeros(1), m.zeros(1), m.d(0)},
    };
}

}  // namespace fuzzseeds
