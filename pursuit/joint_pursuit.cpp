// The entry of joint_pursuit: the plain loops and the lanes of every
// instruction set in one table per step, every step of the call on the
// active target, and the passes that select and place the elements.
#include "pursuit/joint_pursuit.h"

#include <cmath>

#include "core/simd_dispatch.h"
#include "elements/draw_stamp.h"
#include "pursuit/inhibit_and_repool.h"

#define KERNELS_SIMD_BODY "pursuit/joint_pursuit_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT(fillPooling);
KERNELS_EXPORT(selectElement);
KERNELS_EXPORT(inhibitAndRepool);

void poolInterior(JointPursuitCall& call, SimdTarget target) {
    allocatePooling(call);
    KERNELS_DISPATCH(fillPooling, target)(call);
}

void inhibitAndRepool(JointPursuitCall& call, SimdTarget target, int32_t image, int32_t orientation, int32_t x0,
                      int32_t y0) {
    KERNELS_DISPATCH(inhibitAndRepool, target)(call, image, orientation, x0, y0);
}

void pursueElements(JointPursuitCall& call, SimdTarget target) {
    const int32_t N = call.imageCount;
    const int32_t X = call.extentX;
    const int32_t Y = call.extentY;
    const NeighbourTable& table = call.neighbourTable;
    const StampSet stamps = {call.stamps, call.stampHalfSize};

    for (int32_t k = 0; k < call.elementCount; ++k) {
        // Selection: the first strictly largest total in scan order. When no
        // total exceeds -1e10 the first interior position at orientation 0
        // stands, so the pass still places an element inside the maps.
        const SelectedElement selected = KERNELS_DISPATCH(selectElement, target)(call);
        const float best = selected.total;
        const int32_t bestO = selected.orientation;
        const int32_t bestX = selected.x;
        const int32_t bestY = selected.y;

        call.elementOrientation[k] = static_cast<double>(bestO);
        call.elementX[k] = static_cast<double>(bestX);
        call.elementY[k] = static_cast<double>(bestY);
        const float mean = best / static_cast<float>(N);
        const CalibrationValue calibrated = interpolateCalibration(call, mean);
        call.elementWeight[k] = calibrated.weight;
        call.elementOffset[k] = calibrated.offset;
        drawStamp(call.commonCanvas, X, Y, stamps, bestO, bestX, bestY, std::sqrt(static_cast<double>(mean)));

        // Each image at its own shift of the element.
        const int64_t offset = mapOffset(bestX, bestY, X);
        for (int32_t i = 0; i < N; ++i) {
            const float u = call.pooledMaps[gridEntry(call, i, bestO)][offset];
            const int32_t w = call.winnerMaps[gridEntry(call, i, bestO)][offset];
            const int32_t shiftedO = table.shiftedOrientation[bestO][w];
            const int32_t shiftedX = bestX + table.deltaX[bestO][w];
            const int32_t shiftedY = bestY + table.deltaY[bestO][w];
            if (u > 0.0f) {
                drawStamp(call.canvases[i], X, Y, stamps, shiftedO, shiftedX, shiftedY,
                          std::sqrt(static_cast<double>(u)));
                KERNELS_DISPATCH(inhibitAndRepool, target)(call, i, shiftedO, shiftedX, shiftedY);
            }
        }
    }
}

void jointPursuit(JointPursuitCall& call) {
    const SimdTarget target = activeSimdTarget();
    clearCanvases(call);
    call.neighbourTable =
        buildNeighbourTable(call.orientationCount, call.positionShiftLimit, call.orientationShiftLimit);
    poolInterior(call, target);
    pursueElements(call, target);
    releasePooling(call);
    releaseNeighbourTable(call.neighbourTable);
}
