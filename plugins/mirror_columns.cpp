// mirror_columns: checks the arguments, then writes the mirrored matrix.
#include "host/argument_table.h"
#include "maputil/mirror_columns.h"

namespace {

using C = MirrorColumnsCall;
using A = ArgumentsOf<C>;
// Counts below 1 are valid and write nothing, so then neither array is judged.
const Argument<C> kArguments[] = {
    A::array("mirrored", &C::mirrored, A::countOf(&C::rowCount, &C::columnCount)),
    A::array("matrix", &C::matrix, A::countOf(&C::rowCount, &C::columnCount)),
    A::integer("rowCount", &C::rowCount, A::kMin, A::kMax),
    A::integer("columnCount", &C::columnCount, A::kMin, A::kMax),
};

void run(const PluginIntake<C>&, C& call) {
    mirrorColumns(call);
}

const Plugin<C> kPlugin = plugin("mirror_columns", kArguments, run);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
