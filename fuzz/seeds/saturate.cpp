// Small valid calls of saturate, argument by argument as its table
// (plugins/saturate.cpp) declares them.
#include "fuzz/seed_maker.h"

namespace fuzzseeds {

std::vector<Args> seedCalls(Workspace& ws) {
    Maker m(ws);
    return {
        {m.d(2), m.vec({4, 3}), m.vec({5, 2}), m.d(2), m.d(6), m.grid({20, 6}, 2, mxSINGLE_CLASS, true)},
        {m.d(1), m.vec({0}), m.vec({3}), m.d(1), m.d(0.5), m.grid({0}, 1, mxSINGLE_CLASS, true)},
    };
}

}  // namespace fuzzseeds
