// The entry of bin_tally: the plain loops and the lanes of every instruction
// set in one table, the call on the active target.
#include "maputil/bin_tally.h"

#include "core/exact_combine.h"
#include "core/scratch.h"
#include "core/simd_dispatch.h"
#include "core/worker_pool.h"

#define KERNELS_SIMD_BODY "maputil/bin_tally_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT(countMap);

namespace {

// Each value costs about one exp, some ten operations.
constexpr int64_t kWorkPerValue = 10;
// Per-thread counts (B doubles each) are kept below this many bytes in all.
constexpr int64_t kCountBytesLimit = int64_t(64) << 20;

}  // namespace

// One map per chunk: each thread counts the values of its maps into its own
// table of B counts (integers, so the tables add up to the same totals
// whichever thread counted which map); then each bin receives its total n as
// n additions of 1.0 would leave it (addOnes, the bits of the plain loop's
// increments for any value the bin held), and the division.
void binTally(BinTallyCall& call) {
    const SimdTarget target = activeSimdTarget();
    const int64_t B = call.binCount;
    const int64_t maps = static_cast<int64_t>(call.imageCount) * call.orientationCount;
    const bool anyValue = maps > 0 && call.extentX > 0 && call.extentY > 0;
    const int64_t work = anyValue ? maps * call.extentX * call.extentY * kWorkPerValue : 0;
    int32_t threads = threadsForJob(maps, work);
    while (threads > 1 && threads * B * 8 > kCountBytesLimit) --threads;
    double* counts = scratchArray<double>(static_cast<size_t>(threads * B));
    auto map = [&](int64_t chunk, int32_t worker) {
        KERNELS_DISPATCH(countMap, target)(call, chunk, counts + worker * B);
    };
    runChunks(threads, maps, map);
    const int64_t first = static_cast<int64_t>(call.margin) + 1;
    const int64_t columns = static_cast<int64_t>(call.extentX) - call.margin - first;
    const int64_t rows = static_cast<int64_t>(call.extentY) - call.margin - first;
    call.count = (columns > 0 && rows > 0) ? maps * columns * rows : 0;
    for (int64_t b = 0; b < B; ++b) {
        int64_t n = 0;
        for (int32_t w = 0; w < threads; ++w) n += static_cast<int64_t>(counts[w * B + b]);
        call.bins[b] = addOnes(call.bins[b], n);
    }
    const double total = static_cast<double>(call.count) * call.binWidth;
    for (int64_t b = 0; b < B; ++b) call.bins[b] = call.bins[b] / total;
    scratchFree(counts);
}
