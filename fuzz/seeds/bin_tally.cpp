// Small valid calls of bin_tally, argument by argument as its table
// (plugins/bin_tally.cpp) declares them.
#include "fuzz/seed_maker.h"

namespace fuzzseeds {

std::vector<Args> seedCalls(Workspace& ws) {
    Maker m(ws);
    return {
        {m.d(2), m.d(2), m.grid({56, 56}, 2, mxDOUBLE_CLASS, true), m.d(1), m.d(8), m.d(7), m.d(0.5), m.d(10),
         m.zeros(10), m.d(4)},
        {m.d(1), m.d(1), m.grid({9}, 1, mxDOUBLE_CLASS, true), m.d(0), m.d(3), m.d(3), m.d(1), m.d(3), m.zeros(4),
         m.d(2)},
    };
}

}  // namespace fuzzseeds
