// The entry of match_score: the plain loops and the lanes of every
// instruction set in one table, every image of the call on the active target.
#include "detect/match_score.h"

#include "core/round_arg.h"
#include "core/scratch.h"
#include "core/simd_dispatch.h"
#include "core/worker_pool.h"

#define KERNELS_SIMD_BODY "detect/match_score_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT(accumulateScoreMap);
KERNELS_EXPORT(findScorePeak);

namespace {

// Columns of the search region per chunk: a block fixed by the data, never by
// the thread count.
constexpr int32_t kBlockColumns = 8;

// Where each chunk's peak goes until the peaks are merged.
struct BlockPeak {
    float score;
    double x, y;
};

// The record of one chunk: image i seen as image 0 of a grid that starts at
// its row, the region cut to columns first .. last, the peak written to
// `peak`.
MatchScoreCall chunkCall(const MatchScoreCall& call, int32_t image, int32_t first, int32_t last,
                         BlockPeak* peak) {
    MatchScoreCall one = call;
    one.extentX = roundArg(call.extentsX[image]);
    one.extentY = roundArg(call.extentsY[image]);
    setSearchRegion(one);
    one.xStart = first;
    one.xEnd = last;
    one.imageCount = 1;
    one.pooledMaps = {call.pooledMaps.maps + image, call.pooledMaps.rows};
    one.scoreMaps = call.scoreMaps + image;
    one.peakScore = &peak->score;
    one.peakX = &peak->x;
    one.peakY = &peak->y;
    return one;
}

}  // namespace

void matchScore(MatchScoreCall& call) {
    const SimdTarget target = activeSimdTarget();
    // Chunks: blocks of kBlockColumns columns of each image's search region
    // (every score depends on its own position only), image by image. Each
    // block finds the first peak of its columns; the blocks of an image are
    // merged in column order, a later block's peak replacing the earlier one
    // only when strictly greater, which is what one scan (x outer) keeps.
    int64_t chunkCount = 0;
    int64_t work = 0;
    for (int32_t i = 0; i < call.imageCount; ++i) {
        call.extentX = roundArg(call.extentsX[i]);
        call.extentY = roundArg(call.extentsY[i]);
        setSearchRegion(call);
        const int64_t columns = static_cast<int64_t>(call.xEnd) - call.xStart + 1;
        const int64_t rows = static_cast<int64_t>(call.yEnd) - call.yStart + 1;
        chunkCount += columns > 0 ? (columns + kBlockColumns - 1) / kBlockColumns : 1;
        if (columns > 0 && rows > 0) work += columns * rows * (call.elementCount + 1);
    }
    const int32_t threads = threadsForJob(chunkCount, work);
    if (threads > 1) {
        int32_t* chunkImage = scratchArray<int32_t>(static_cast<size_t>(chunkCount));
        int32_t* chunkFirst = scratchArray<int32_t>(static_cast<size_t>(chunkCount));
        int32_t* chunkLast = scratchArray<int32_t>(static_cast<size_t>(chunkCount));
        BlockPeak* peaks = scratchArray<BlockPeak>(static_cast<size_t>(chunkCount));
        int64_t c = 0;
        for (int32_t i = 0; i < call.imageCount; ++i) {
            call.extentX = roundArg(call.extentsX[i]);
            call.extentY = roundArg(call.extentsY[i]);
            setSearchRegion(call);
            if (call.xStart > call.xEnd) {  // an empty region: one chunk that writes the empty peak
                chunkImage[c] = i;
                chunkFirst[c] = call.xStart;
                chunkLast[c++] = call.xEnd;
                continue;
            }
            for (int64_t x = call.xStart; x <= call.xEnd; x += kBlockColumns) {
                chunkImage[c] = i;
                chunkFirst[c] = static_cast<int32_t>(x);
                const int64_t last = x + kBlockColumns - 1;
                chunkLast[c++] = static_cast<int32_t>(last < call.xEnd ? last : call.xEnd);
            }
        }
        auto block = [&](int64_t chunk, int32_t) {
            MatchScoreCall one = chunkCall(call, chunkImage[chunk], chunkFirst[chunk], chunkLast[chunk], &peaks[chunk]);
            KERNELS_DISPATCH(accumulateScoreMap, target)(one, 0);
            KERNELS_DISPATCH(findScorePeak, target)(one, 0);
        };
        runChunks(threads, chunkCount, block);
        for (int64_t k = 0; k < chunkCount; ++k) {
            const int32_t i = chunkImage[k];
            const bool firstOfImage = k == 0 || chunkImage[k - 1] != i;
            if (firstOfImage || peaks[k].score > call.peakScore[i]) {
                call.peakScore[i] = peaks[k].score;
                call.peakX[i] = peaks[k].x;
                call.peakY[i] = peaks[k].y;
            }
        }
        scratchFree(peaks);
        scratchFree(chunkLast);
        scratchFree(chunkFirst);
        scratchFree(chunkImage);
        return;  // the record holds the last image's extents and region, as below
    }
    for (int32_t i = 0; i < call.imageCount; ++i) {
        call.extentX = roundArg(call.extentsX[i]);
        call.extentY = roundArg(call.extentsY[i]);
        setSearchRegion(call);
        KERNELS_DISPATCH(accumulateScoreMap, target)(call, i);
        KERNELS_DISPATCH(findScorePeak, target)(call, i);
    }
}
