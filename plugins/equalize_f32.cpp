// equalize_f32: local energy equalization of single-precision maps, in place.
#include "plugins/equalize_adapter.h"

namespace {
const ArgumentTable kTable = argumentTable("equalize_f32", equalize_adapter::Table<float>::kArguments);
}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    equalize_adapter::run<float>(kTable, nlhs, nrhs, prhs);
}
