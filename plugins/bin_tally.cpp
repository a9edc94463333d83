// bin_tally: checks the arguments, gathers the map grid, saturates it and
// tallies its inner region into the bins.
#include <cstdint>

#include "host/intake.h"
#include "maputil/bin_tally.h"

namespace {

enum { IN_N, IN_O, IN_MAPS, IN_MARGIN, IN_X, IN_Y, IN_WIDTH, IN_COUNT, IN_BINS, IN_LEVEL };

using Record = BinTallyCall;
const Argument kArguments[] = {
    arg::integer("imageCount", 0, arg::kMax, RECORD_FIELD(imageCount)),
    arg::integer("orientationCount", 0, arg::kMax, RECORD_FIELD(orientationCount)),
    arg::cells("responseMaps", arg::kDouble, arg::kWritten),
    arg::integer("margin", 0, arg::kMax, RECORD_FIELD(margin)),
    arg::integer("extentX", arg::kMin, arg::kMax, RECORD_FIELD(extentX)),
    arg::integer("extentY", arg::kMin, arg::kMax, RECORD_FIELD(extentY)),
    arg::aboveZero("binWidth", RECORD_FIELD(binWidth)),  // +Inf is accepted
    arg::integer("binCount", 1, arg::kMax, RECORD_FIELD(binCount)),
    arg::array("bins", arg::kDouble, arg::kWritten, countOf(IN_COUNT), RECORD_FIELD(bins)),
    arg::aboveZero("saturationLevel", RECORD_FIELD(saturationLevel)),
};
const ArgumentTable kTable = argumentTable("bin_tally", kArguments);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments. Any X and Y are valid; a region with nothing to
    // tally leaves the count at 0 and the bins divided by zero.
    BinTallyCall call = {};
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs, &call);
    const int32_t N = call.imageCount, O = call.orientationCount;
    const int64_t need = (call.extentX < 1 || call.extentY < 1) ? 0 : static_cast<int64_t>(call.extentX) * call.extentY;

    // Gather the grid and the bins; every one of them is written.
    call.responseMaps = {gatherGrid<double>(in, IN_MAPS, N, O, N, everyCell(need)), N};
    gatherArrays(in, &call);
    checkSharing(in);

    // Do the job.
    call.count = 0;
    binTally(call);
}
