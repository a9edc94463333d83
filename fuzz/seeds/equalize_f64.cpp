// Small valid calls of equalize_f64.
#include "fuzz/seeds/equalize_seeds.h"

namespace fuzzseeds {

std::vector<Args> seedCalls(Workspace& ws) {
    return equalizeSeeds(ws, mxDOUBLE_CLASS);
}

}  // namespace fuzzseeds
