// saturate: checks the arguments, gathers the map grid, saturates it.
#include <cstdint>

#include "host/intake.h"
#include "maputil/saturate.h"

namespace {

enum { IN_N, IN_EXTENTS_X, IN_EXTENTS_Y, IN_O, IN_LEVEL, IN_MAPS };

using Record = SaturateCall;
const Argument kArguments[] = {
    arg::integer("imageCount", 0, arg::kMax, RECORD_FIELD(imageCount)),
    arg::integers("extentsX", arg::kMin, arg::kMax, countOf(IN_N), RECORD_FIELD(extentsX)),
    arg::integers("extentsY", arg::kMin, arg::kMax, countOf(IN_N), RECORD_FIELD(extentsY)),
    arg::integer("orientationCount", 0, arg::kMax, RECORD_FIELD(orientationCount)),
    arg::aboveZero("saturationLevel", RECORD_FIELD(saturationLevel)),  // +Inf is accepted: every value then becomes NaN
    arg::cells("responseMaps", arg::kSingle, arg::kWritten),
};
const ArgumentTable kTable = argumentTable("saturate", kArguments);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments. Extents of 0 or below are valid: that image is skipped.
    SaturateCall call = {};
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs, &call);
    const int32_t N = call.imageCount;
    gatherArrays(in, &call);

    // Gather the grid.
    const CellNeed need = byExtents(call.extentsX, call.extentsY);
    call.responseMaps = {gatherGrid<float>(in, IN_MAPS, N, call.orientationCount, N, need), N};
    checkSharing(in);

    // Do the job.
    saturate(call);
}
