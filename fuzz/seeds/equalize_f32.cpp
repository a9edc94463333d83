// Small valid calls of equalize_f32.
#include "fuzz/seeds/equalize_seeds.h"

namespace fuzzseeds {

std::vector<Args> seedCalls(Workspace& ws) {
    return equalizeSeeds(ws, mxSINGLE_CLASS);
}

}  // namespace fuzzseeds
