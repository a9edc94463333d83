// peak_pool: checks the arguments, gathers the map grids, runs the kernel.
#include <algorithm>
#include <cstdint>

#include "core/round_arg.h"
#include "core/shift_reach.h"
#include "detect/peak_pool.h"
#include "host/intake.h"

namespace {

enum { IN_N, IN_EXTENTS_X, IN_EXTENTS_Y, IN_O, IN_L, IN_S, IN_RESPONSES, IN_POOLED };

using arg::kMax;
using arg::kMin;
using Record = PeakPoolCall;
const Argument kArguments[] = {
    arg::integer("imageCount", 0, kMax, RECORD_FIELD(imageCount)),
    arg::integers("extentsX", kMin, kMax, countOf(IN_N), RECORD_FIELD(extentsX)),
    arg::integers("extentsY", kMin, kMax, countOf(IN_N), RECORD_FIELD(extentsY)),
    arg::integer("orientationCount", 1, kMax, RECORD_FIELD(orientationCount)),
    arg::integer("positionShiftLimit", 0, kMax, RECORD_FIELD(positionShiftLimit)),
    arg::integer("orientationShiftLimit", 0, valueOf(IN_O), RECORD_FIELD(orientationShiftLimit)),
    arg::cells("responseMaps", arg::kSingle),
    arg::cells("pooledMaps", arg::kSingle, arg::kWritten),
};
const ArgumentTable kTable = argumentTable("peak_pool", kArguments);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments. Steps that leave every map from every position
    // change nothing (core/shift_reach.h): the limit is clamped to the
    // largest extent of the call before the table is sized.
    PeakPoolCall call = {};
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs, &call);
    const int32_t N = call.imageCount, O = call.orientationCount;
    gatherArrays(in, &call);
    int64_t farthest = 0;
    for (int32_t i = 0; i < N; ++i) {
        const int64_t X = roundArg(call.extentsX[i]), Y = roundArg(call.extentsY[i]);
        if (X >= 1 && Y >= 1) farthest = std::max(farthest, std::max(X, Y) - 1);
    }
    call.positionShiftLimit = reachableShiftLimit(call.positionShiftLimit, farthest);
    checkNeighbourhood(in, IN_L, O, call.positionShiftLimit, call.orientationShiftLimit);

    // Gather the grids.
    const CellNeed need = byExtents(call.extentsX, call.extentsY);
    call.responseMaps = {gatherGrid<const float>(in, IN_RESPONSES, N, O, N, need), N};
    call.pooledMaps = {gatherGrid<float>(in, IN_POOLED, N, O, N, need), N};
    checkSharing(in);

    // Do the job.
    peakPool(call);
}
