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

// Rows of the search region per chunk: a block fixed by the data, never by the
// thread count. Whole rows, so that the lanes run along x as in one call.
constexpr int32_t kBlockRows = 16;

// Where each chunk's peak goes until the peaks are merged.
struct BlockPeak {
    float score;
    double x, y;
};

// One chunk: rows first .. last of image's search region (first > last for
// an image whose region is empty), and its peak.
struct Block {
    int32_t image, first, last;
    BlockPeak peak;
};

// The record of one chunk: image i seen as image 0 of a grid that starts at
// its row, the region cut to rows first .. last, the peak written to `peak`.
MatchScoreCall chunkCall(const MatchScoreCall& call, int32_t image, int32_t first, int32_t last, BlockPeak* peak) {
    MatchScoreCall one = call;
    one.extentX = roundArg(call.extentsX[image]);
    one.extentY = roundArg(call.extentsY[image]);
    setSearchRegion(one);
    one.yStart = first;
    one.yEnd = last;
    one.imageCount = 1;
    one.pooledMaps = {call.pooledMaps.maps + image, call.pooledMaps.rows};
    one.scoreMaps = call.scoreMaps + image;
    one.peakScore = &peak->score;
    one.peakX = &peak->x;
    one.peakY = &peak->y;
    return one;
}

// True when the peak at (ax, ay) comes before the one at (bx, by) in the scan
// order (x outer, y inner).
bool scansEarlier(const BlockPeak& a, const BlockPeak& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
}

}  // namespace

void matchScore(MatchScoreCall& call) {
    const SimdTarget target = activeSimdTarget();
    // Chunks: blocks of kBlockRows rows of each image's search region (every
    // score depends on its own position only), image by image. Each block
    // finds the first peak of its rows; an image's peak is the largest of
    // its blocks', among equal ones (+0 and -0 compare equal) the first in
    // the scan order (x outer, y inner), which is the one the scan keeps;
    // with no score above -1e10, -1e10 at (0, 0) as the scan leaves it.
    int64_t chunkCount = 0;
    int64_t work = 0;
    for (int32_t i = 0; i < call.imageCount; ++i) {
        call.extentX = roundArg(call.extentsX[i]);
        call.extentY = roundArg(call.extentsY[i]);
        setSearchRegion(call);
        const int64_t columns = static_cast<int64_t>(call.xEnd) - call.xStart + 1;
        const int64_t rows = static_cast<int64_t>(call.yEnd) - call.yStart + 1;
        const bool empty = columns < 1 || rows < 1;
        chunkCount += empty ? 1 : (rows + kBlockRows - 1) / kBlockRows;
        if (!empty) work += columns * rows * (call.elementCount + 1);
    }
    Block* blocks = scratchArray<Block>(static_cast<size_t>(chunkCount));
    int64_t c = 0;
    for (int32_t i = 0; i < call.imageCount; ++i) {
        call.extentX = roundArg(call.extentsX[i]);
        call.extentY = roundArg(call.extentsY[i]);
        setSearchRegion(call);
        if (call.xStart > call.xEnd || call.yStart > call.yEnd) {  // one chunk: the empty peak
            blocks[c].image = i;
            blocks[c].first = 1;
            blocks[c++].last = 0;
            continue;
        }
        for (int64_t y = call.yStart; y <= call.yEnd; y += kBlockRows) {
            blocks[c].image = i;
            blocks[c].first = static_cast<int32_t>(y);
            const int64_t last = y + kBlockRows - 1;
            blocks[c++].last = static_cast<int32_t>(last < call.yEnd ? last : call.yEnd);
        }
    }
    auto block = [&](int64_t chunk, int32_t) {
        Block& b = blocks[chunk];
        MatchScoreCall one = chunkCall(call, b.image, b.first, b.last, &b.peak);
        KERNELS_DISPATCH(accumulateScoreMap, target)(one, 0);
        KERNELS_DISPATCH(findScorePeak, target)(one, 0);
    };
    parallelChunks(chunkCount, work, block);
    for (int64_t k = 0; k < chunkCount; ++k) {
        const int32_t i = blocks[k].image;
        if (k == 0 || blocks[k - 1].image != i) {  // the image's first block
            call.peakScore[i] = -1e10f;
            call.peakX[i] = 0.0;
            call.peakY[i] = 0.0;
        }
        const BlockPeak& p = blocks[k].peak;
        if (!(p.score > -1e10f)) continue;
        const BlockPeak current = {call.peakScore[i], call.peakX[i], call.peakY[i]};
        const bool none = !(current.score > -1e10f);
        if (none || p.score > current.score || (p.score == current.score && scansEarlier(p, current))) {
            call.peakScore[i] = p.score;
            call.peakX[i] = p.x;
            call.peakY[i] = p.y;
        }
    }
    scratchFree(blocks);
}
