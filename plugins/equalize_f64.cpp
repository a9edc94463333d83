// equalize_f64: local energy equalization of double-precision maps, in place.
#include "plugins/equalize_adapter.h"

namespace {
const Plugin<EqualizeCall<double>> kPlugin = equalize_adapter::equalizePlugin<double>("equalize_f64");
}  // namespace

const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
