// Small valid calls of largest_local_means, argument by argument as its
// table (plugins/largest_local_means.cpp) declares them: three images with
// the tiles' transforms (O = 2, h = 3, two scales), one of them smaller than
// its windows; one image with the direct sums (h = 1); no images.
#include "fuzz/seed_maker.h"

namespace fuzzseeds {

std::vector<Args> seedCalls(Workspace& ws) {
    Maker m(ws);
    return {
        {m.d(2), m.d(3), m.d(2), m.values(49 * 4, mxDOUBLE_CLASS), m.values(49 * 4, mxDOUBLE_CLASS), m.d(1), m.d(1),
         m.d(3), m.vec({14, 13, 9}), m.vec({12, 15, 8}), m.grid({14 * 12, 13 * 15, 9 * 8}, 1, mxDOUBLE_CLASS, true),
         m.zeros(3)},
        {m.d(1), m.d(1), m.d(1), m.values(9, mxDOUBLE_CLASS), m.values(9, mxDOUBLE_CLASS), m.d(0), m.d(2), m.d(1),
         m.vec({9}), m.vec({10}), m.grid({90}, 1, mxDOUBLE_CLASS, true), m.zeros(1)},
        {m.d(2), m.d(1), m.d(1), m.values(18, mxDOUBLE_CLASS), m.values(18, mxDOUBLE_CLASS), m.d(1), m.d(1), m.d(0),
         m.vec({}), m.vec({}), m.grid({}, 1, mxDOUBLE_CLASS, true), m.zeros(0)},
    };
}

}  // namespace fuzzseeds
