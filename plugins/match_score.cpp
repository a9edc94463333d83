// match_score: checks the arguments, gathers the map tables, runs the kernel.
#include <cstdint>

#include "core/round_arg.h"
#include "detect/match_score.h"
#include "host/intake.h"

namespace {

enum {
    IN_N, IN_EXTENTS_X, IN_EXTENTS_Y, IN_O, IN_K, IN_ORIENTATION, IN_DX, IN_DY, IN_WEIGHT, IN_OFFSET, IN_POOLED,
    IN_SCORES, IN_PEAK_SCORE, IN_PEAK_X, IN_PEAK_Y, IN_F
};

using arg::kMax;
using arg::kMin;
using Record = MatchScoreCall;
const Argument kArguments[] = {
    arg::integer("imageCount", 0, kMax, RECORD_FIELD(imageCount)),
    arg::integers("extentsX", kMin, kMax, countOf(IN_N), RECORD_FIELD(extentsX)),
    arg::integers("extentsY", kMin, kMax, countOf(IN_N), RECORD_FIELD(extentsY)),
    arg::integer("orientationCount", 1, kMax, RECORD_FIELD(orientationCount)),
    arg::integer("elementCount", 0, kMax, RECORD_FIELD(elementCount)),
    arg::integers("elementOrientation", 0, valueOf(IN_O, -1), countOf(IN_K), RECORD_FIELD(elementOrientation)),
    arg::integers("elementDx", kMin, kMax, countOf(IN_K), RECORD_FIELD(elementDx)),
    arg::integers("elementDy", kMin, kMax, countOf(IN_K), RECORD_FIELD(elementDy)),
    arg::array("elementWeight", arg::kDouble, arg::kRead, countOf(IN_K), RECORD_FIELD(elementWeight)),
    arg::array("elementOffset", arg::kDouble, arg::kRead, countOf(IN_K), RECORD_FIELD(elementOffset)),
    arg::cells("pooledMaps", arg::kSingle),
    arg::cells("scoreMaps", arg::kSingle, arg::kWritten),
    arg::array("peakScore", arg::kSingle, arg::kWritten, countOf(IN_N), RECORD_FIELD(peakScore)),
    arg::array("peakX", arg::kDouble, arg::kWritten, countOf(IN_N), RECORD_FIELD(peakX)),
    arg::array("peakY", arg::kDouble, arg::kWritten, countOf(IN_N), RECORD_FIELD(peakY)),
    arg::finite("searchFraction", RECORD_FIELD(searchFraction)),
};
const ArgumentTable kTable = argumentTable("match_score", kArguments);

// Each image's search region must lie within its maps. An image with an
// extent below 1 then has an empty region, so none of its maps is read.
void checkSearchRegions(const Intake& in, const MatchScoreCall& call) {
    const double f = call.searchFraction;
    for (int32_t i = 0; i < call.imageCount; ++i) {
        const int32_t X = roundArg(call.extentsX[i]);
        const int32_t Y = roundArg(call.extentsY[i]);
        if (!searchRegionFits(X, Y, f)) {
            const SearchBounds bx = searchBounds(X, f);
            const SearchBounds by = searchBounds(Y, f);
            failArgument(in, IN_F, "outOfRange",
                         "%.17g gives image %d a search region that reaches outside its maps: x from %.17g to "
                         "%.17g of extent %d, y from %.17g to %.17g of extent %d. A non-empty region must lie "
                         "within 1 .. extent on both axes (for f >= 0: f * extent <= (extent - 1) / 2).",
                         f, i + 1, bx.start, bx.end, X, by.start, by.end, Y);
        }
    }
}

}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments. Displacements need no limit: the kernel forms
    // displaced positions in 64 bits and never reads one outside the maps.
    MatchScoreCall call = {};
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs, &call);
    const int32_t N = call.imageCount, O = call.orientationCount;
    cellArgument(in, IN_POOLED, static_cast<int64_t>(N) * O);
    cellArgument(in, IN_SCORES, N);
    gatherArrays(in, &call);
    checkSearchRegions(in, call);

    // Gather the map tables.
    const CellNeed need = byExtents(call.extentsX, call.extentsY);
    call.pooledMaps = {gatherGrid<const float>(in, IN_POOLED, N, O, N, need), N};
    call.scoreMaps = gatherGrid<float>(in, IN_SCORES, N, 1, N, need);
    checkSharing(in);

    // Do the job.
    matchScore(call);
}
