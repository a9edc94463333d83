// The entry of mirror_columns: the plain loop and the column copies of every
// instruction set in one table, the call on the active target.
#include "maputil/mirror_columns.h"

#include "core/simd_dispatch.h"

#define KERNELS_SIMD_BODY "maputil/mirror_columns_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT(reverseColumns);

void mirrorColumns(const MirrorColumnsCall& call) {
    const SimdTarget target = activeSimdTarget();
    KERNELS_DISPATCH(reverseColumns, target)(call);
}
