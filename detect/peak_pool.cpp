// The entry of peak_pool: the plain search and the lanes of every
// instruction set in one table, every image of the call on the active target.
#include "detect/peak_pool.h"

#include "core/round_arg.h"
#include "core/simd_dispatch.h"
#include "core/worker_pool.h"

#define KERNELS_SIMD_BODY "detect/peak_pool_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT(poolImage);

namespace {

// Orientations per chunk of a call split across threads.
constexpr int64_t kGroup = 4;

}  // namespace

void peakPool(const PeakPoolCall& call) {
    const SimdTarget target = activeSimdTarget();
    NeighbourTable table =
        buildNeighbourTable(call.orientationCount, call.positionShiftLimit, call.orientationShiftLimit);
    // Chunks: kGroup pooled maps of one image (orientations g * kGroup ..),
    // image after image; each reads the response maps and writes its own
    // pooled maps only. A group shares the response maps its neighbouring
    // orientations read. The work: a search of the table's entries at every
    // position.
    const int64_t N = call.imageCount, O = call.orientationCount;
    const int64_t groups = (O + kGroup - 1) / kGroup;
    int64_t work = 0;
    for (int32_t i = 0; i < call.imageCount; ++i) {
        const int64_t X = roundArg(call.extentsX[i]), Y = roundArg(call.extentsY[i]);
        if (X > 0 && Y > 0) work += X * Y * O * table.entryCount;
    }
    auto map = [&](int64_t chunk, int32_t) {
        const int32_t i = static_cast<int32_t>(chunk / groups);
        const int32_t first = static_cast<int32_t>((chunk % groups) * kGroup);
        const int32_t end = static_cast<int32_t>(first + kGroup < O ? first + kGroup : O);
        const int32_t extentX = roundArg(call.extentsX[i]);
        const int32_t extentY = roundArg(call.extentsY[i]);
        if (extentX < 1 || extentY < 1) return;  // an image without positions is skipped
        KERNELS_DISPATCH(poolImage, target)(call, table, i, extentX, extentY, first, end);
    };
    parallelChunks(N * groups, work, map);
    releaseNeighbourTable(table);
}
