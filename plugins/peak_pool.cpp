// peak_pool: checks the arguments, gathers the map grids, runs the kernel.
#include <algorithm>
#include <cstdint>

#include "core/round_arg.h"
#include "core/shift_reach.h"
#include "detect/peak_pool.h"
#include "host/argument_table.h"

namespace {

using C = PeakPoolCall;
using A = ArgumentsOf<C>;
constexpr Grid<C> kGrid =
    A::grid(&C::imageCount, &C::orientationCount).byExtents(&C::extentsX, &C::extentsY);
const Argument<C> kArguments[] = {
    A::integer("imageCount", &C::imageCount, 0, A::kMax),
    A::integers("extentsX", &C::extentsX, A::kMin, A::kMax, A::countOf(&C::imageCount)),
    A::integers("extentsY", &C::extentsY, A::kMin, A::kMax, A::countOf(&C::imageCount)),
    A::integer("orientationCount", &C::orientationCount, 1, A::kMax),
    A::integer("positionShiftLimit", &C::positionShiftLimit, 0, A::kMax),
    A::integer("orientationShiftLimit", &C::orientationShiftLimit, 0, A::valueOf(&C::orientationCount)),
    A::cells("responseMaps", &C::responseMaps, kGrid),
    A::cells("pooledMaps", &C::pooledMaps, kGrid),
};

// Steps that leave every map from every position change nothing
// (core/shift_reach.h): the limit is clamped to the largest extent of the
// call before the table is sized.
void clampTheLimit(const PluginIntake<C>& in, C& call) {
    int64_t farthest = 0;
    for (int32_t i = 0; i < call.imageCount; ++i) {
        const int64_t X = roundArg(call.extentsX[i]), Y = roundArg(call.extentsY[i]);
        if (X >= 1 && Y >= 1) farthest = std::max(farthest, std::max(X, Y) - 1);
    }
    call.positionShiftLimit = reachableShiftLimit(call.positionShiftLimit, farthest);
    checkNeighbourhood(in, in.argument(&C::positionShiftLimit), call.orientationCount, call.positionShiftLimit,
                       call.orientationShiftLimit);
}

void run(const PluginIntake<C>&, C& call) {
    peakPool(call);
}

const Plugin<C> kPlugin = plugin("peak_pool", kArguments, run).afterArrays(clampTheLimit);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
