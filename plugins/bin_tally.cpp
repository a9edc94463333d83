// bin_tally: checks the arguments, gathers the map grid, saturates it and
// tallies its inner region into the bins.
#include <cstdint>

#include "host/intake.h"
#include "maputil/bin_tally.h"

namespace {

enum { IN_N, IN_O, IN_MAPS, IN_MARGIN, IN_X, IN_Y, IN_WIDTH, IN_COUNT, IN_BINS, IN_LEVEL };

const Argument kArguments[] = {
    arg::integer("imageCount", 0, arg::kMax),
    arg::integer("orientationCount", 0, arg::kMax),
    arg::cells("responseMaps", ArrayKind::Double, Access::Written),
    arg::integer("margin", 0, arg::kMax),
    arg::integer("extentX", arg::kMin, arg::kMax),
    arg::integer("extentY", arg::kMin, arg::kMax),
    arg::aboveZero("binWidth"),  // +Inf is accepted
    arg::integer("binCount", 1, arg::kMax),
    arg::array("bins", ArrayKind::Double, Access::Written),
    arg::aboveZero("saturationLevel"),
};
const ArgumentTable kTable = argumentTable("bin_tally", kArguments);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments. Any X and Y are valid; a region with nothing to
    // tally leaves the count at 0 and the bins divided by zero.
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs);
    BinTallyCall call;
    const int32_t N = call.imageCount = integerValue(in, IN_N);
    const int32_t O = call.orientationCount = integerValue(in, IN_O);
    call.margin = integerValue(in, IN_MARGIN);
    call.extentX = integerValue(in, IN_X);
    call.extentY = integerValue(in, IN_Y);
    call.binWidth = realValue(in, IN_WIDTH);
    call.binCount = integerValue(in, IN_COUNT);
    call.saturationLevel = realValue(in, IN_LEVEL);
    const int64_t need = (call.extentX < 1 || call.extentY < 1) ? 0 : static_cast<int64_t>(call.extentX) * call.extentY;

    // Gather the grid and the bins; every one of them is written.
    call.responseMaps = {gatherGrid<double>(in, IN_MAPS, N, O, N, everyCell(need)), N};
    call.bins = arrayOf<double>(in, IN_BINS, call.binCount);
    checkSharing(in);

    // Do the job.
    call.count = 0;
    binTally(call);
}
