// Small valid calls of oriented_energy, argument by argument as its table
// (plugins/oriented_energy.cpp) declares them: the direct sums (h = 1), the
// tiles' transforms (h = 3, two scales), and an empty image.
#include "fuzz/seed_maker.h"

namespace fuzzseeds {

std::vector<Args> seedCalls(Workspace& ws) {
    Maker m(ws);
    return {
        {m.d(4), m.d(5), m.d(1), m.d(2), m.d(1), m.values(6 * 7, mxDOUBLE_CLASS), m.values(9 * 2, mxDOUBLE_CLASS),
         m.values(9 * 2, mxDOUBLE_CLASS), m.grid({20}, 2, mxSINGLE_CLASS, false)},
        {m.d(3), m.d(2), m.d(3), m.d(1), m.d(2), m.values(9 * 8, mxDOUBLE_CLASS), m.values(49 * 2, mxDOUBLE_CLASS),
         m.values(49 * 2, mxDOUBLE_CLASS), m.grid({6}, 1, mxSINGLE_CLASS, false)},
        {m.d(0), m.d(3), m.d(2), m.d(1), m.d(1), m.zeros(0), m.zeros(0), m.zeros(0), m.grid({0}, 1, mxSINGLE_CLASS, false)},
    };
}

}  // namespace fuzzseeds
