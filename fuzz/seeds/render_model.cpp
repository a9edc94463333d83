// Small valid calls of render_model, argument by argument as its table
// (plugins/render_model.cpp) declares them.
#include "fuzz/seed_maker.h"

namespace fuzzseeds {

std::vector<Args> seedCalls(Workspace& ws) {
    Maker m(ws);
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

}  // namespace fuzzseeds
