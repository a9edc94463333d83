// equalize_f64: local energy equalization of double-precision maps, in place.
#include "plugins/equalize_adapter.h"

namespace {
const ArgumentTable kTable = argumentTable("equalize_f64", equalize_adapter::Table<double>::kArguments);
}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    equalize_adapter::run<double>(kTable, nlhs, nrhs, prhs);
}
