// The entry of saturate: the plain loop and the lanes of every instruction
// set in one table, every image of the call on the active target.
#include "maputil/saturate.h"

#include "core/round_arg.h"
#include "core/simd_dispatch.h"
#include "core/worker_pool.h"

#define KERNELS_SIMD_BODY "maputil/saturate_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT(saturateImage);

namespace {

// Each value costs about one exp, some ten operations.
constexpr int64_t kWorkPerValue = 10;

}  // namespace

void saturate(const SaturateCall& call) {
    const SimdTarget target = activeSimdTarget();
    const int64_t N = call.imageCount, O = call.orientationCount;
    int64_t work = 0;
    for (int32_t i = 0; i < call.imageCount; ++i) {
        const int64_t X = roundArg(call.extentsX[i]), Y = roundArg(call.extentsY[i]);
        if (X > 0 && Y > 0) work += X * Y * O * kWorkPerValue;
    }
    // Every value is transformed on its own, so each map (image i,
    // orientation o) is a chunk: the step runs on a grid of that one map.
    auto map = [&](int64_t chunk, int32_t) {
        const int32_t i = static_cast<int32_t>(chunk % N);
        const int64_t o = chunk / N;
        const int32_t extentX = roundArg(call.extentsX[i]);
        const int32_t extentY = roundArg(call.extentsY[i]);
        if (extentX < 1 || extentY < 1) return;  // an image without positions is skipped
        SaturateCall one = call;
        one.imageCount = 1;
        one.orientationCount = 1;
        one.extentsX = call.extentsX + i;
        one.extentsY = call.extentsY + i;
        one.responseMaps = {call.responseMaps.maps + (i + N * o), 1};
        KERNELS_DISPATCH(saturateImage, target)(one, 0, extentX, extentY);
    };
    parallelChunks(N * O, work, map);
}
