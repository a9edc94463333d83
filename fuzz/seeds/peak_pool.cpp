// Small valid calls of peak_pool, argument by argument as its table
// (plugins/peak_pool.cpp) declares them.
#include "fuzz/seed_maker.h"

namespace fuzzseeds {

std::vector<Args> seedCalls(Workspace& ws) {
    Maker m(ws);
    return {
        {m.d(2), m.vec({5, 4}), m.vec({4, 6}), m.d(3), m.d(1), m.d(1), m.grid({20, 24}, 3, mxSINGLE_CLASS, true),
         m.grid({20, 24}, 3, mxSINGLE_CLASS, false)},
        {m.d(1), m.vec({7}), m.vec({7}), m.d(4), m.d(2), m.d(0), m.grid({49}, 4, mxSINGLE_CLASS, true),
         m.grid({52}, 4, mxSINGLE_CLASS, false)},
        {m.d(0), m.vec({}), m.vec({}), m.d(2), m.d(1), m.d(1), m.grid({}, 0, mxSINGLE_CLASS, true),
         m.grid({}, 0, mxSINGLE_CLASS, false)},
    };
}

}  // namespace fuzzseeds
