// score_levels: checks the arguments, then runs the detector's chain of
// kernels on every level and writes each level's kept maps.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/round_arg.h"
#include "core/shift_reach.h"
#include "detect/match_score.h"
#include "detect/score_levels.h"
#include "host/argument_table.h"

namespace {

using C = ScoreLevelsCall;
using A = ArgumentsOf<C>;

// Past this the filtering's tiles alone would take gigabytes.
constexpr int64_t kLargestHalfWidth = 1024;

// Number of values in each of the two kernel arrays: one square of side 2 * halfWidth + 1 for each
// orientation and scale. With halfWidth 2, 3 orientations and 2 scales that is 25 * 6 = 150. The
// side is formed in 64 bits and the products go through checkedProduct, since the orientation and
// scale counts may each be as large as A::kMax.
int64_t kernelTaps(const C& call) {
    const int64_t side = 2 * static_cast<int64_t>(call.halfWidth) + 1;
    return checkedProduct(checkedProduct(side, side), checkedProduct(call.orientationCount, call.scaleCount));
}
// Orientation, dx and dy are given for each element at each angle, so 5 elements at 4 angles need
// 20 entries. Weights and offsets use kPerElement instead: one value serves an element at every
// angle.
int64_t turnedElements(const C& call) {
    return checkedProduct(call.elementCount, call.angleCount);
}
// Only the correlation needs the example window. With withCorrelation at 0 the required count is
// 0, whatever the window extents are.
int64_t exampleCells(const C& call) {
    return call.withCorrelation != 0 ? checkedProduct(call.windowRows, call.windowColumns) : 0;
}
constexpr Count<C> kPerLevel = A::countOf(&C::levelCount);
constexpr Count<C> kPerElement = A::countOf(&C::elementCount);

// Several limits come from other arguments: with 8 orientations elementOrientation may run from 0
// to 7, while orientationShiftLimit may reach 8 itself. Rules that relate the entries of one level
// to each other cannot be stated here and are left to checkLevels.
const Argument<C> kArguments[] = {
    A::integer("orientationCount", &C::orientationCount, 1, A::kMax),
    A::integer("halfWidth", &C::halfWidth, 0, kLargestHalfWidth),
    A::integer("scaleCount", &C::scaleCount, 1, A::kMax),
    A::array("kernelsReal", &C::kernelsReal, A::countBy(kernelTaps)),
    A::array("kernelsImag", &C::kernelsImag, A::countBy(kernelTaps)),
    // A margin below 1 would let the window sums read before the table.
    A::integer("margin", &C::margin, 1, A::kMax),
    A::integer("halfWindow", &C::halfWindow, 0, A::kMax),
    A::aboveZero("saturationLevel", &C::saturationLevel),
    A::integer("positionShiftLimit", &C::positionShiftLimit, 0, A::kMax),
    A::integer("orientationShiftLimit", &C::orientationShiftLimit, 0, A::valueOf(&C::orientationCount)),
    A::integer("angleCount", &C::angleCount, 1, A::kMax),
    A::integer("elementCount", &C::elementCount, 0, A::kMax),
    A::integers("elementOrientation", &C::elementOrientation, 0, A::valueOf(&C::orientationCount, -1),
                A::countBy(turnedElements)),
    A::integers("elementDx", &C::elementDx, A::kMin, A::kMax, A::countBy(turnedElements)),
    A::integers("elementDy", &C::elementDy, A::kMin, A::kMax, A::countBy(turnedElements)),
    A::array("elementWeight", &C::elementWeight, kPerElement),
    A::array("elementOffset", &C::elementOffset, kPerElement),
    A::integer("windowRows", &C::windowRows, 1, A::kMax),
    A::integer("windowColumns", &C::windowColumns, 1, A::kMax),
    A::integer("referenceRow", &C::referenceRow, 1, A::valueOf(&C::windowRows)),
    A::integer("referenceColumn", &C::referenceColumn, 1, A::valueOf(&C::windowColumns)),
    A::integer("withCorrelation", &C::withCorrelation, 0, 1),
    A::array("example", &C::example, A::countBy(exampleCells)),
    A::integer("levelCount", &C::levelCount, 0, A::kMax),
    A::integers("paddedRows", &C::paddedRows, 1, A::kMax, kPerLevel),
    A::integers("paddedColumns", &C::paddedColumns, 1, A::kMax, kPerLevel),
    A::integers("firstKeptRow", &C::firstKeptRow, 1, A::kMax, kPerLevel),
    A::integers("keptRows", &C::keptRows, 0, A::kMax, kPerLevel),
    A::integers("firstKeptColumn", &C::firstKeptColumn, 1, A::kMax, kPerLevel),
    A::integers("keptColumns", &C::keptColumns, 0, A::kMax, kPerLevel),
    A::integers("widenRows", &C::widenRows, 0, A::kMax, kPerLevel),
    A::integers("widenColumns", &C::widenColumns, 0, A::kMax, kPerLevel),
    A::array("floorFractions", &C::floorFractions, kPerLevel),
    A::integers("floorGroups", &C::floorGroups, 0, A::kMax, kPerLevel),
    A::array("searchFractions", &C::searchFractions, kPerLevel),
    A::cells("paddedLevels", &C::paddedLevels,
             A::grid(&C::levelCount).byExtents(&C::paddedRows, &C::paddedColumns)),
    A::cells("templateScores", &C::templateScores,
             A::grid(&C::levelCount, &C::angleCount).byExtents(&C::keptRows, &C::keptColumns)),
    A::cells("correlationMaps", &C::correlationMaps, A::grid(&C::levelCount).byExtents(&C::keptRows, &C::keptColumns)),
    A::cells("spreadMaps", &C::spreadMaps, A::grid(&C::levelCount).byExtents(&C::keptRows, &C::keptColumns)),
    A::array("floorTops", &C::floorTops, kPerLevel),
    A::array("largestMeans", &C::largestMeans, kPerLevel),
    A::array("usedFractions", &C::usedFractions, kPerLevel),
};

// Each level's extents: an image inside its border, kept positions inside
// the level, widened maps within 32 bits, a search region inside them; the
// pooling's limit clamped to the largest level (core/shift_reach.h) before
// its table is judged.
void checkLevels(const PluginIntake<C>& in, C& call) {
    // Border of both sides together, so one subtraction turns a padded extent into the extent
    // inside the border.
    const int64_t border = 2 * static_cast<int64_t>(call.halfWidth);
    // Largest distance between two pixels along one axis of any level. It stays 0 when levelCount
    // is 0.
    int64_t farthest = 0;
    for (int32_t i = 0; i < call.levelCount; ++i) {
        // m and n are the extents inside the border: 110 padded rows with halfWidth 5 give m =
        // 100. The 64-bit border makes the subtraction 64-bit, so a padded extent smaller than the
        // border comes out below 1 and is refused.
        const int64_t m = roundArg(call.paddedRows[i]) - border, n = roundArg(call.paddedColumns[i]) - border;
        in.require(&C::paddedRows, m >= 1 && n >= 1, "outOfRange",
                   "level %d is %lld x %lld padded: it must hold at least one pixel inside the %d pixels of "
                   "border on each side.",
                   i + 1, static_cast<long long>(m + border), static_cast<long long>(n + border), call.halfWidth);
        // Last kept row, counted from 1 and inclusive: first row 3 with 10 rows kept ends at 12.
        // With no rows kept it is the first row minus 1, so an empty range may start as late as m
        // + 1. The sum is taken in 64 bits because both terms may be large.
        const int64_t lastRow = roundArg(call.firstKeptRow[i]) + static_cast<int64_t>(roundArg(call.keptRows[i])) - 1;
        in.require(&C::keptRows, lastRow <= m, "outOfRange",
                   "level %d keeps rows up to %lld of its %lld.", i + 1, static_cast<long long>(lastRow),
                   static_cast<long long>(m));
        const int64_t lastColumn =
            roundArg(call.firstKeptColumn[i]) + static_cast<int64_t>(roundArg(call.keptColumns[i])) - 1;
        in.require(&C::keptColumns, lastColumn <= n, "outOfRange",
                   "level %d keeps columns up to %lld of its %lld.", i + 1, static_cast<long long>(lastColumn),
                   static_cast<long long>(n));
        // The widening is added on both sides: m = 100 with widenRows 8 gives 116.
        const int64_t mw = m + 2 * static_cast<int64_t>(roundArg(call.widenRows[i]));
        const int64_t nw = n + 2 * static_cast<int64_t>(roundArg(call.widenColumns[i]));
        // Tested ahead of the search region check below, which narrows mw and nw to int32_t.
        // Either extent being too large is reported against widenRows.
        in.require(&C::widenRows, mw <= INT32_MAX && nw <= INT32_MAX, "outOfRange",
                   "level %d widened is %lld x %lld, past 32 bits.", i + 1, static_cast<long long>(mw),
                   static_cast<long long>(nw));
        // Only NaN is refused here; infinite fractions pass this check.
        in.require(&C::floorFractions, !std::isnan(call.floorFractions[i]), "outOfRange",
                   "entry %d is NaN.", i + 1);
        // NaN gives no top; +Inf would make every divisor infinite.
        in.require(&C::floorTops, !(call.floorTops[i] > DBL_MAX), "outOfRange", "entry %d is +Inf.", i + 1);
        // The finiteness test comes first in the condition, so searchRegionFits is never called
        // with NaN or an infinity.
        const double f = call.searchFractions[i];
        in.require(&C::searchFractions,
                   std::isfinite(f) && searchRegionFits(static_cast<int32_t>(mw), static_cast<int32_t>(nw), f),
                   "outOfRange",
                   "entry %d, %.17g, gives level %d a search region outside its %lld x %lld widened maps.", i + 1,
                   f, i + 1, static_cast<long long>(mw), static_cast<long long>(nw));
        // A 100 x 80 level contributes 99, the distance from its first row to its last. The
        // unwidened extents are used, and the maximum runs over all levels because one shift limit
        // serves them all.
        farthest = std::max(farthest, std::max(m, n) - 1);
    }
    // The limit is replaced in the call record itself, so scoreLevels later works with the clamped
    // value. This has to follow the loop, which completes farthest, and precede
    // checkNeighbourhood, which would otherwise judge the limit as the caller gave it.
    call.positionShiftLimit = reachableShiftLimit(call.positionShiftLimit, farthest);
    checkNeighbourhood(in, in.argument(&C::positionShiftLimit), call.orientationCount, call.positionShiftLimit,
                       call.orientationShiftLimit);
}

// A false result from scoreLevels is turned into an outOfMemory failure of the call. Ranges and
// extents are not tested again here: the table and checkLevels have to have done that before.
void run(const PluginIntake<C>& in, C& call) {
    if (!scoreLevels(call)) {
        failCall(in, "outOfMemory", "FFTW could not be given the memory for the transforms of this call.");
    }
}

// checkLevels indexes the per-level arrays up to levelCount and rounds their entries, so it has to
// run after the table has judged their lengths and values.
const Plugin<C> kPlugin = plugin("score_levels", kArguments, run).afterArrays(checkLevels);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

// plhs is left unnamed and not passed on: the results go into the arrays that the caller hands in,
// such as templateScores and floorTops.
void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
