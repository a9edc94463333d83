// Small valid calls of rotate_crop, argument by argument as its table
// (plugins/rotate_crop.cpp) declares them.
#include "fuzz/seed_maker.h"

namespace fuzzseeds {

std::vector<Args> seedCalls(Workspace& ws) {
    Maker m(ws);
    return {
        {m.zeros(30, mxSINGLE_CLASS), m.values(90, mxSINGLE_CLASS), m.d(5), m.d(4), m.d(3), m.d(3), m.d(6), m.d(5),
         m.d(10), m.d(9), m.d(0.3)},
        {m.zeros(16, mxINT32_CLASS), m.values(25, mxUINT32_CLASS), m.d(2), m.d(2), m.d(1), m.d(1), m.d(4), m.d(4),
         m.d(5), m.d(5), m.d(0)},
    };
}

}  // namespace fuzzseeds
