// The entry of rotate_crop: the plain loop and the lanes of every
// instruction set in one table, the call on the active target.
#include "maputil/rotate_crop.h"

#include "core/simd_dispatch.h"

#define KERNELS_SIMD_BODY "maputil/rotate_crop_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT(resampleRotated);

void rotateCrop(const RotateCropCall& call) {
    const SimdTarget target = activeSimdTarget();
    KERNELS_DISPATCH(resampleRotated, target)(call);
}
