// The entry of equalize_f32 and equalize_f64: the plain loops and the lanes
// of every instruction set in one table per step and type, every step of the
// call on the active target.
#include "equalize/equalize_local_energy.h"

#include <atomic>
#include <new>
#include <thread>

#include <cstddef>

#include "core/scratch.h"
#include "core/simd_dispatch.h"
#include "core/worker_pool.h"

#define KERNELS_SIMD_BODY "equalize/equalize_local_energy_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT_TEMPLATE(buildEnergyTable);
KERNELS_EXPORT_TEMPLATE(buildSummedAreaBlock);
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

namespace {

// Rows per chunk of the energy table and of the division (rows of the maps
// lie apart in memory, so no two chunks write one cache line but at their
// ends), columns per chunk of the local means: blocks fixed by the data (a
// multiple of every lane count), never by the thread count.
constexpr int64_t kBlockRows = 16;
constexpr int64_t kBlockColumns = 16;
// The summed-area table in bands of kBandColumns columns, each
// computed kBandRows rows at a time once the band to its left has passed
// those rows (its values at x0 - 1 are then final).
constexpr int64_t kBandColumns = 32;

constexpr int64_t kBandRows = 64;

template <class T>
void summedAreaInBands(const EqualizeCall<T>& call, SimdTarget target, int32_t threads) {
    const int64_t X = call.extentX;
    const int64_t Y = call.extentY;
    const int64_t bands = (X + kBandColumns - 1) / kBandColumns;
    // Rows done per band. Bands are taken in order, so the band a band waits
    // for has been taken by a running thread and never waits on a later one.
    std::atomic<int64_t>* done = scratchArray<std::atomic<int64_t>>(static_cast<size_t>(bands));
    for (int64_t b = 0; b < bands; ++b) new (&done[b]) std::atomic<int64_t>(0);
    auto band = [&](int64_t b, int32_t) {
        const int64_t x0 = b * kBandColumns;
        const int64_t x1 = (x0 + kBandColumns < X) ? x0 + kBandColumns : X;
        for (int64_t y0 = 0; y0 < Y; y0 += kBandRows) {
            const int64_t y1 = (y0 + kBandRows < Y) ? y0 + kBandRows : Y;
            if (b > 0) {
                for (int spins = 0; done[b - 1].load(std::memory_order_acquire) < y1; ++spins) {
                    if (spins > 64) std::this_thread::yield();
                }
            }
            KERNELS_DISPATCH_TEMPLATE(buildSummedAreaBlock, T, target)(call, x0, x1, y0, y1);
            done[b].store(y1, std::memory_order_release);
        }
    };
    runChunks(threads, bands, band);
    scratchFree(done);
}

}  // namespace

template <class T>
void equalizeLocalEnergy(EqualizeCall<T>& call) {
    const SimdTarget target = activeSimdTarget();
    call.energyTable = allocateTable<T>(call.extentX, call.extentY);
    call.summedAreaTable = allocateTable<T>(call.extentX, call.extentY);
    call.localMeanTable = allocateTable<T>(call.extentX, call.extentY);

    const int64_t X = call.extentX;
    const int64_t Y = call.extentY;
    const int64_t positions = X * Y;
    const int64_t blocks = (Y + kBlockRows - 1) / kBlockRows;
    // Maps the calling core's caches hold stay on it: other cores read them no
    // faster than it does (measured: 16 maps of 300 x 300 in single precision
    // take longer on two threads than on one, and gain a third on eight;
    // 16 maps of 1000 x 1000 gain 4.6 times on eight).
    const bool cached = inCallersCache(positions * call.mapCount * static_cast<int64_t>(sizeof(T)));
    const int32_t threads = cached ? 1 : threadsForJob(blocks, positions * (2 * static_cast<int64_t>(call.mapCount) + 8));
    const InnerRectangle inner = innerRectangle(call);
    // Each value of E, S, L and of the maps is computed as the one scan
    // computes it; only the order of the positions changes. The largest local
    // mean is merged in column order, a later block's replacing the earlier
    // only when strictly greater: what the one scan keeps.
    auto energy = [&](int64_t b, int32_t) {
        const int64_t y1 = (b + 1) * kBlockRows < Y ? (b + 1) * kBlockRows : Y;
        KERNELS_DISPATCH_TEMPLATE(buildEnergyTable, T, target)(call, b * kBlockRows, y1);
    };
    runChunks(threads, blocks, energy);
    summedAreaInBands(call, target, threads);
    if (!inner.empty()) {
        const int64_t innerBlocks = (inner.xe - inner.xs + kBlockColumns - 1) / kBlockColumns;
        T* largestOf = scratchArray<T>(static_cast<size_t>(innerBlocks));
        auto means = [&](int64_t b, int32_t) {
            InnerRectangle part = inner;
            part.xs = inner.xs + b * kBlockColumns;
            part.xe = part.xs + kBlockColumns < inner.xe ? part.xs + kBlockColumns : inner.xe;
            largestOf[b] = KERNELS_DISPATCH_TEMPLATE(computeLocalMeans, T, target)(call, part);
        };
        runChunks(threads, innerBlocks, means);
        T largest = static_cast<T>(-1e10);
        for (int64_t b = 0; b < innerBlocks; ++b) {
            if (largestOf[b] > largest) largest = largestOf[b];
        }
        scratchFree(largestOf);
        plain::fillBorder(call, inner);
        auto divide = [&](int64_t b, int32_t) {
            const int64_t y1 = (b + 1) * kBlockRows < Y ? (b + 1) * kBlockRows : Y;
            KERNELS_DISPATCH_TEMPLATE(divideMaps, T, target)(call, largest, b * kBlockRows, y1);
        };
        runChunks(threads, blocks, divide);
    }

    releaseTable(call.energyTable, call.extentX);
    releaseTable(call.summedAreaTable, call.extentX);
    releaseTable(call.localMeanTable, call.extentX);
    call.energyTable = call.summedAreaTable = call.localMeanTable = nullptr;
}

template void equalizeLocalEnergy<float>(EqualizeCall<float>& call);
template void equalizeLocalEnergy<double>(EqualizeCall<double>& call);
