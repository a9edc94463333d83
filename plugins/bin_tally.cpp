// bin_tally: checks the arguments, gathers the map grid, saturates it and
// tallies its inner region into the bins.
#include "host/argument_table.h"
#include "maputil/bin_tally.h"

namespace {

using C = BinTallyCall;
using A = ArgumentsOf<C>;
const Argument<C> kArguments[] = {
    A::integer("imageCount", &C::imageCount, 0, A::kMax),
    A::integer("orientationCount", &C::orientationCount, 0, A::kMax),
    // Every map is written. Any X and Y are valid; a region with nothing to
    // tally leaves the count at 0 and the bins divided by zero.
    A::cells("responseMaps", &C::responseMaps,
             A::grid(&C::imageCount, &C::orientationCount).holding(A::countOf(&C::extentX, &C::extentY))),
    A::integer("margin", &C::margin, 0, A::kMax),
    A::integer("extentX", &C::extentX, A::kMin, A::kMax),
    A::integer("extentY", &C::extentY, A::kMin, A::kMax),
    A::aboveZero("binWidth", &C::binWidth),  // +Inf is accepted
    A::integer("binCount", &C::binCount, 1, A::kMax),
    A::array("bins", &C::bins, A::countOf(&C::binCount)),
    A::aboveZero("saturationLevel", &C::saturationLevel),
};

void run(const PluginIntake<C>&, C& call) {
    call.count = 0;
    binTally(call);
}

const Plugin<C> kPlugin = plugin("bin_tally", kArguments, run);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
