// The entry of render_model: the plain drawing and the lanes of every
// instruction set in one table, the call on the active target.
#include "detect/render_model.h"

#include "core/round_arg.h"
#include "core/simd_dispatch.h"

#define KERNELS_SIMD_BODY "detect/render_model_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT(renderImage);

void renderModel(RenderModelCall& call) {
    const SimdTarget target = activeSimdTarget();
    NeighbourTable table =
        buildNeighbourTable(call.orientationCount, call.positionShiftLimit, call.orientationShiftLimit);
    call.extentX = roundArg(call.extentsX[call.image]);
    call.extentY = roundArg(call.extentsY[call.image]);
    KERNELS_DISPATCH(renderImage, target)(call, table, call.image);
    releaseNeighbourTable(table);
}
