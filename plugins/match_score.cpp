// match_score: checks the arguments, gathers the map tables, runs the kernel.
#include <cstdint>

#include "core/round_arg.h"
#include "detect/match_score.h"
#include "host/argument_table.h"

namespace {

using C = MatchScoreCall;
using A = ArgumentsOf<C>;
constexpr Count<C> kPerImage = A::countOf(&C::imageCount);
constexpr Count<C> kPerElement = A::countOf(&C::elementCount);
// Displacements need no limit: the kernel forms displaced positions in 64
// bits and never reads one outside the maps.
const Argument<C> kArguments[] = {
    A::integer("imageCount", &C::imageCount, 0, A::kMax),
    A::integers("extentsX", &C::extentsX, A::kMin, A::kMax, kPerImage),
    A::integers("extentsY", &C::extentsY, A::kMin, A::kMax, kPerImage),
    A::integer("orientationCount", &C::orientationCount, 1, A::kMax),
    A::integer("elementCount", &C::elementCount, 0, A::kMax),
    A::integers("elementOrientation", &C::elementOrientation, 0, A::valueOf(&C::orientationCount, -1), kPerElement),
    A::integers("elementDx", &C::elementDx, A::kMin, A::kMax, kPerElement),
    A::integers("elementDy", &C::elementDy, A::kMin, A::kMax, kPerElement),
    A::array("elementWeight", &C::elementWeight, kPerElement),
    A::array("elementOffset", &C::elementOffset, kPerElement),
    A::cells("pooledMaps", &C::pooledMaps,
             A::grid(&C::imageCount, &C::orientationCount).byExtents(&C::extentsX, &C::extentsY)),
    A::cells("scoreMaps", &C::scoreMaps, A::grid(&C::imageCount).byExtents(&C::extentsX, &C::extentsY)),
    A::array("peakScore", &C::peakScore, kPerImage),
    A::array("peakX", &C::peakX, kPerImage),
    A::array("peakY", &C::peakY, kPerImage),
    A::finite("searchFraction", &C::searchFraction),
};

// Too few cells for the images is told before the vectors are read.
void checkCellCounts(const PluginIntake<C>& in, C& call) {
    in.checkCellCount(&C::pooledMaps, call);
    in.checkCellCount(&C::scoreMaps, call);
}

// Each image's search region must lie within its maps. An image with an
// extent below 1 then has an empty region, so none of its maps is read.
void checkSearchRegions(const PluginIntake<C>& in, C& call) {
    const double f = call.searchFraction;
    for (int32_t i = 0; i < call.imageCount; ++i) {
        const int32_t X = roundArg(call.extentsX[i]);
        const int32_t Y = roundArg(call.extentsY[i]);
        if (!searchRegionFits(X, Y, f)) {
            const SearchBounds bx = searchBounds(X, f);
            const SearchBounds by = searchBounds(Y, f);
            in.fail(&C::searchFraction, "outOfRange",
                    "%.17g gives image %d a search region that reaches outside its maps: x from %.17g to "
                    "%.17g of extent %d, y from %.17g to %.17g of extent %d. A non-empty region must lie "
                    "within 1 .. extent on both axes (for f >= 0: f * extent <= (extent - 1) / 2).",
                    f, i + 1, bx.start, bx.end, X, by.start, by.end, Y);
        }
    }
}

void run(const PluginIntake<C>&, C& call) {
    matchScore(call);
}

const Plugin<C> kPlugin =
    plugin("match_score", kArguments, run).afterScalars(checkCellCounts).afterArrays(checkSearchRegions);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
