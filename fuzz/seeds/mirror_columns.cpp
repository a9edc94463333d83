// Small valid calls of mirror_columns, argument by argument as its table
// (plugins/mirror_columns.cpp) declares them.
#include "fuzz/seed_maker.h"

namespace fuzzseeds {

std::vector<Args> seedCalls(Workspace& ws) {
    Maker m(ws);
    return {
        {m.zeros(20, mxSINGLE_CLASS), m.values(20, mxSINGLE_CLASS), m.d(4), m.d(5)},
        {m.zeros(7, mxUINT32_CLASS), m.values(6, mxINT32_CLASS), m.d(2), m.d(3)},
    };
}

}  // namespace fuzzseeds
