// equalize_f32(extentX, extentY, mapCount, margin, halfWindowX, halfWindowY,
//              maps, floorFraction)
// Local energy equalization of single-precision maps, in place.
#include "plugins/equalize_adapter.h"

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    equalize_adapter::run<float>("equalize_f32", ArrayKind::Single, nlhs, nrhs, prhs);
}
