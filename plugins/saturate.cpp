// saturate: checks the arguments, gathers the map grid, saturates it.
#include <cstdint>

#include "host/intake.h"
#include "maputil/saturate.h"

namespace {

enum { IN_N, IN_EXTENTS_X, IN_EXTENTS_Y, IN_O, IN_LEVEL, IN_MAPS };

const Argument kArguments[] = {
    arg::integer("imageCount", 0, arg::kMax),
    arg::integers("extentsX", arg::kMin, arg::kMax),
    arg::integers("extentsY", arg::kMin, arg::kMax),
    arg::integer("orientationCount", 0, arg::kMax),
    arg::aboveZero("saturationLevel"),  // +Inf is accepted: every value then becomes NaN
    arg::cells("responseMaps", ArrayKind::Single, Access::Written),
};
const ArgumentTable kTable = argumentTable("saturate", kArguments);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments. Extents of 0 or below are valid: that image is skipped.
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs);
    SaturateCall call;
    const int32_t N = call.imageCount = integerValue(in, IN_N);
    call.orientationCount = integerValue(in, IN_O);
    call.saturationLevel = realValue(in, IN_LEVEL);
    call.extentsX = integerVector(in, IN_EXTENTS_X, N);
    call.extentsY = integerVector(in, IN_EXTENTS_Y, N);

    // Gather the grid.
    const CellNeed need = byExtents(call.extentsX, call.extentsY);
    call.responseMaps = {gatherGrid<float>(in, IN_MAPS, N, call.orientationCount, N, need), N};
    checkSharing(in);

    // Do the job.
    saturate(call);
}
