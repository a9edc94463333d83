// equalize_f64(extentX, extentY, mapCount, margin, halfWindowX, halfWindowY,
//              maps, floorFraction)
// Local energy equalization of double-precision maps, in place.
#include "plugins/equalize_adapter.h"

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    equalize_adapter::run<double>("equalize_f64", ArrayKind::Double, nlhs, nrhs, prhs);
}
