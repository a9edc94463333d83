// saturate: checks the arguments, gathers the map grid, saturates it.
#include "host/argument_table.h"
#include "maputil/saturate.h"

namespace {

using C = SaturateCall;
using A = ArgumentsOf<C>;
const Argument<C> kArguments[] = {
    A::integer("imageCount", &C::imageCount, 0, A::kMax),
    A::integers("extentsX", &C::extentsX, A::kMin, A::kMax, A::countOf(&C::imageCount)),
    A::integers("extentsY", &C::extentsY, A::kMin, A::kMax, A::countOf(&C::imageCount)),
    A::integer("orientationCount", &C::orientationCount, 0, A::kMax),
    A::aboveZero("saturationLevel", &C::saturationLevel),  // +Inf is accepted: every value then becomes NaN
    // Extents of 0 or below are valid: that image's maps are skipped.
    A::cells("responseMaps", &C::responseMaps,
             A::grid(&C::imageCount, &C::orientationCount).byExtents(&C::extentsX, &C::extentsY)),
};

void run(const PluginIntake<C>&, C& call) {
    saturate(call);
}

const Plugin<C> kPlugin = plugin("saturate", kArguments, run);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
