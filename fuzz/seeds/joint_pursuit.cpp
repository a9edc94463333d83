// Small valid calls of joint_pursuit, argument by argument as its table
// (plugins/joint_pursuit.cpp) declares them.
#include "fuzz/seed_maker.h"

namespace fuzzseeds {

std::vector<Args> seedCalls(Workspace& ws) {
    Maker m(ws);
    const size_t maps = 9 * 8;
    return {
        {m.d(2), m.d(1), m.d(1), m.d(2), m.d(2), m.d(2), m.d(9), m.d(8),
         m.grid({maps, maps}, 2, mxSINGLE_CLASS, true, true), m.d(1), m.grid({25, 25}, 2, mxDOUBLE_CLASS, true, true),
         m.grid({9, 9}, 1, mxDOUBLE_CLASS, true, true), m.d(3), m.vec({1, 2, 3}), m.vec({0, 1, 2}),
         m.vec({0, 0.5, 1}), m.zeros(2), m.zeros(2), m.zeros(2), m.zeros(2), m.zeros(2),
         m.zeros(maps, mxSINGLE_CLASS), m.grid({maps, maps}, 1, mxSINGLE_CLASS, false)},
    };
}

}  // namespace fuzzseeds
