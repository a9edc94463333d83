// window_statistics: checks the arguments, then writes the correlation map,
// the spread map, or both.
#include <cstdint>

#include "filter/window_statistics.h"
#include "host/argument_table.h"

namespace {

using C = WindowStatisticsCall;
using A = ArgumentsOf<C>;

// The example counts only towards the correlation, so a call for the spread map alone requires 0
// cells of it.
int64_t exampleCells(const C& call) {
    return call.withCorrelation != 0 ? checkedProduct(call.windowRows, call.windowColumns) : 0;
}
// Each output map is sized by its own flag. For a 4 x 5 image with only withCorrelation set, the
// correlation map needs 20 values and the spread map 0.
int64_t correlationCells(const C& call) {
    return call.withCorrelation != 0 ? checkedProduct(call.rows, call.columns) : 0;
}
int64_t spreadCells(const C& call) {
    return call.withSpread != 0 ? checkedProduct(call.rows, call.columns) : 0;
}

// The reference position is counted from 1 and must lie inside the window, so its limits follow
// windowRows and windowColumns. Both flags may be 0, which brings both output counts to 0.
const Argument<C> kArguments[] = {
    A::integer("rows", &C::rows, 0, A::kMax),
    A::integer("columns", &C::columns, 0, A::kMax),
    A::integer("windowRows", &C::windowRows, 1, A::kMax),
    A::integer("windowColumns", &C::windowColumns, 1, A::kMax),
    A::integer("referenceRow", &C::referenceRow, 1, A::valueOf(&C::windowRows)),
    A::integer("referenceColumn", &C::referenceColumn, 1, A::valueOf(&C::windowColumns)),
    A::integer("withCorrelation", &C::withCorrelation, 0, 1),
    A::integer("withSpread", &C::withSpread, 0, 1),
    A::array("image", &C::image, A::countOf(&C::rows, &C::columns)),
    A::array("example", &C::example, A::countBy(exampleCells)),
    A::array("correlationMap", &C::correlation, A::countBy(correlationCells)),
    A::array("spreadMap", &C::spread, A::countBy(spreadCells)),
};

// A false result from windowStatistics becomes an outOfMemory failure of the call instead of a
// silent return.
void run(const PluginIntake<C>& in, C& call) {
    if (!windowStatistics(call)) {
        failCall(in, "outOfMemory", "FFTW could not be given the memory for the transforms of this call.");
    }
}

const Plugin<C> kPlugin = plugin("window_statistics", kArguments, run);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
