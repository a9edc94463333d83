// The entry of equalize_f32 and equalize_f64: the plain loops and the lanes
// of every instruction set in one table per step and type, every step of the
// call on the active target.
#include "equalize/equalize_local_energy.h"

#include <cstddef>

#include "core/scratch.h"
#include "core/simd_dispatch.h"

#define KERNELS_SIMD_BODY "equalize/equalize_local_energy_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT_TEMPLATE(buildEnergyTable);
KERNELS_EXPORT_TEMPLATE(buildSummedAreaTable);
KERNELS_EXPORT_TEMPLATE(computeLocalMeans);
KERNELS_EXPORT_TEMPLATE(divideMaps);

namespace {

// A table of X columns of Y zero-filled values, addressed [x][y].
template <class T>
T** allocateTable(int32_t extentX, int32_t extentY) {
    T** columns = scratchArray<T*>(static_cast<size_t>(extentX));
    for (int32_t x = 0; x < extentX; ++x) columns[x] = scratchArray<T>(static_cast<size_t>(extentY));
    return columns;
}

// Columns in order of x, then the column list.
template <class T>
void releaseTable(T** columns, int32_t extentX) {
    for (int32_t x = 0; x < extentX; ++x) scratchFree(columns[x]);
    scratchFree(columns);
}

}  // namespace

template <class T>
void equalizeLocalEnergy(EqualizeCall<T>& call) {
    const SimdTarget target = activeSimdTarget();
    call.energyTable = allocateTable<T>(call.extentX, call.extentY);
    call.summedAreaTable = allocateTable<T>(call.extentX, call.extentY);
    call.localMeanTable = allocateTable<T>(call.extentX, call.extentY);

    KERNELS_DISPATCH_TEMPLATE(buildEnergyTable, T, target)(call);
    KERNELS_DISPATCH_TEMPLATE(buildSummedAreaTable, T, target)(call);
    const InnerRectangle inner = innerRectangle(call);
    if (!inner.empty()) {
        const T largest = KERNELS_DISPATCH_TEMPLATE(computeLocalMeans, T, target)(call, inner);
        plain::fillBorder(call, inner);
        KERNELS_DISPATCH_TEMPLATE(divideMaps, T, target)(call, largest);
    }

    releaseTable(call.energyTable, call.extentX);
    releaseTable(call.summedAreaTable, call.extentX);
    releaseTable(call.localMeanTable, call.extentX);
    call.energyTable = call.summedAreaTable = call.localMeanTable = nullptr;
}

template void equalizeLocalEnergy<float>(EqualizeCall<float>& call);
template void equalizeLocalEnergy<double>(EqualizeCall<double>& call);
