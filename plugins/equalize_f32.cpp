// equalize_f32: local energy equalization of single-precision maps, in place.
#include "plugins/equalize_adapter.h"

namespace {
const Plugin<EqualizeCall<float>> kPlugin = equalize_adapter::equalizePlugin<float>("equalize_f32");
}  // namespace

const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
