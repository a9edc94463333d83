// The entry of joint_pursuit: the plain loops and the lanes of every
// instruction set in one table per step, every step of the call on the
// active target, and the passes that select and place the elements.
#include "pursuit/joint_pursuit.h"

#include <algorithm>
#include <cmath>

#include "core/scratch.h"
#include "core/simd_dispatch.h"
#include "core/worker_pool.h"
#include "elements/draw_stamp.h"
#include "pursuit/inhibit_and_repool.h"

#define KERNELS_SIMD_BODY "pursuit/joint_pursuit_simd.inc"
#include "core/simd_each_target.inc"

KERNELS_EXPORT(fillPooling);
KERNELS_EXPORT(selectElement);
KERNELS_EXPORT(inhibitAndRepool);

namespace {

// Rows of the interior per chunk of the pooling and of the selection scan: a
// block fixed by the data, never by the thread count.
constexpr int32_t kBlockRows = 4;

int64_t rowBlocks(const JointPursuitCall& call) {
    if (call.xStart > call.xEnd || call.yStart > call.yEnd) return 0;
    return (static_cast<int64_t>(call.yEnd) - call.yStart + kBlockRows) / kBlockRows;
}

// The record restricted to rows yStart + b * kBlockRows .. of the interior.
JointPursuitCall rowsOf(const JointPursuitCall& call, int64_t block) {
    JointPursuitCall part = call;
    part.yStart = static_cast<int32_t>(call.yStart + block * kBlockRows);
    const int64_t end = static_cast<int64_t>(part.yStart) + kBlockRows - 1;
    part.yEnd = static_cast<int32_t>(end < call.yEnd ? end : call.yEnd);
    return part;
}

// True when a comes before b in the selection's scan order (x, y, then
// orientation).
bool scansEarlier(const SelectedElement& a, const SelectedElement& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.orientation < b.orientation;
}

// What the passes keep besides the record: the blocks' selections, the
// images' placements of the current pass, and, when the call runs on more
// than one thread, private totals for each thread, O maps that the inhibition
// of an image corrects in place of the shared totals. Set to -0 before, they
// hold after it the image's corrections exactly (-0 + c is c for every c, NaN
// and both zeros included) and -0 wherever it corrected nothing; t + -0 is t
// for every t, so adding them to the totals image by image in ascending order
// gives the totals of the images' inhibitions one after the other exactly.
struct Split {
    int32_t threads;
    int64_t blocks;
    SelectedElement* blockBest;  // blocks entries
    float** privateTotals;       // threads * O maps, worker w's at entries w * O .. w * O + O - 1
    // The images of the current pass: whether each draws and inhibits, and where.
    unsigned char* placed;
    int32_t* placedO;
    int32_t* placedX;
    int32_t* placedY;
    float* placedValue;
    // Each image's corrections of one pass, orientation by orientation, as
    // lists (offset, value) in the order of the window's rows: gathered by
    // the image's thread from its private totals right after the image's
    // inhibition, and added to the totals afterwards image by image.
    int64_t windowArea;    // (2 (2h + L) + 1)^2, the most one list holds
    int32_t* listLength;   // N * O
    int64_t* listOffset;   // N * O * windowArea
    float* listValue;
};

Split beginSplit(const JointPursuitCall& call, int32_t threads) {
    Split split = {};
    split.threads = threads;
    split.blocks = rowBlocks(call);
    const int64_t N = call.imageCount, O = call.orientationCount;
    const int64_t cells = static_cast<int64_t>(call.extentX) * call.extentY;
    split.blockBest = scratchArray<SelectedElement>(static_cast<size_t>(split.blocks > 0 ? split.blocks : 1));
    split.placed = scratchArray<unsigned char>(static_cast<size_t>(N));
    split.placedO = scratchArray<int32_t>(static_cast<size_t>(N));
    split.placedX = scratchArray<int32_t>(static_cast<size_t>(N));
    split.placedY = scratchArray<int32_t>(static_cast<size_t>(N));
    split.placedValue = scratchArray<float>(static_cast<size_t>(N));
    if (threads > 1) {
        // One set per thread: an image's thread sets the window of the pass
        // to -0 before the inhibition and gathers the corrections from it
        // afterwards, before it takes another image; nothing outside the
        // window is read.
        split.privateTotals = scratchArray<float*>(static_cast<size_t>(threads * O));
        for (int64_t m = 0; m < threads * O; ++m) {
            split.privateTotals[m] = scratchArray<float>(static_cast<size_t>(cells));
        }
        const int64_t side = 2 * (2 * static_cast<int64_t>(call.stampHalfSize) + call.positionShiftLimit) + 1;
        split.windowArea = side * side;
        split.listLength = scratchArray<int32_t>(static_cast<size_t>(N * O));
        split.listOffset = scratchArray<int64_t>(static_cast<size_t>(N * O * split.windowArea));
        split.listValue = scratchArray<float>(static_cast<size_t>(N * O * split.windowArea));
    }
    return split;
}

void endSplit(const JointPursuitCall& call, Split& split) {
    if (split.threads > 1) {
        scratchFree(split.listValue);
        scratchFree(split.listOffset);
        scratchFree(split.listLength);
    }
    scratchFree(split.placedValue);
    scratchFree(split.placedY);
    scratchFree(split.placedX);
    scratchFree(split.placedO);
    scratchFree(split.placed);
    if (split.threads > 1) {
        const int64_t maps = static_cast<int64_t>(split.threads) * call.orientationCount;
        for (int64_t m = 0; m < maps; ++m) scratchFree(split.privateTotals[m]);
        scratchFree(split.privateTotals);
    }
    scratchFree(split.blockBest);
}

// The selection as a reduction over blocks of rows: each block finds its
// first largest total; the largest of those wins, and among equal ones (+0
// and -0 compare equal) the one first in scan order, which is the element
// the one scan keeps. With no total above -1e10 the one scan's default stands.
SelectedElement selectByBlocks(const JointPursuitCall& call, SimdTarget target, const Split& split) {
    auto block = [&](int64_t b, int32_t) {
        split.blockBest[b] = KERNELS_DISPATCH(selectElement, target)(rowsOf(call, b));
    };
    runChunks(split.threads, split.blocks, block);
    SelectedElement best = {-1e10f, 0, call.xStart, call.yStart};
    bool found = false;
    for (int64_t b = 0; b < split.blocks; ++b) {
        const SelectedElement& candidate = split.blockBest[b];
        if (!(candidate.total > -1e10f)) continue;
        if (!found || candidate.total > best.total ||
            (candidate.total == best.total && scansEarlier(candidate, best))) {
            best = candidate;
            found = true;
        }
    }
    return best;
}

// The threads the pooling and the passes of the call run on. The work: the
// pooling of every interior position, orientation and image (a search of the
// neighbourhood table's entries each), and the passes.
int32_t pursuitThreads(const JointPursuitCall& call) {
    const int64_t blocks = rowBlocks(call);
    const int64_t interior =
        blocks > 0 ? (static_cast<int64_t>(call.xEnd) - call.xStart + 1) * (call.yEnd - call.yStart + 1) : 0;
    const int64_t work = interior * call.orientationCount * call.imageCount * call.neighbourTable.entryCount;
    return threadsForJob(blocks, work);
}

}  // namespace

// The pooling by blocks of rows: every position's pooled values and total
// are computed as one scan computes them.
void poolInterior(JointPursuitCall& call, SimdTarget target) {
    allocatePooling(call);
    auto pool = [&](int64_t b, int32_t) {
        JointPursuitCall part = rowsOf(call, b);
        KERNELS_DISPATCH(fillPooling, target)(part);
    };
    runChunks(pursuitThreads(call), rowBlocks(call), pool);
}

void inhibitAndRepool(JointPursuitCall& call, SimdTarget target, int32_t image, int32_t orientation, int32_t x0,
                      int32_t y0) {
    KERNELS_DISPATCH(inhibitAndRepool, target)(call, image, orientation, x0, y0);
}

namespace {

// Stores element k, the selected one: its orientation and position, the
// weight and offset calibrated at its mean pooled response, and its stamp in
// the common canvas at the square root of that mean.
void recordElement(JointPursuitCall& call, int32_t k, const SelectedElement& selected, const StampSet& stamps) {
    call.elementOrientation[k] = static_cast<double>(selected.orientation);
    call.elementX[k] = static_cast<double>(selected.x);
    call.elementY[k] = static_cast<double>(selected.y);
    const float mean = selected.total / static_cast<float>(call.imageCount);
    const CalibrationValue calibrated = interpolateCalibration(call, mean);
    call.elementWeight[k] = calibrated.weight;
    call.elementOffset[k] = calibrated.offset;
    drawStamp(call.commonCanvas, call.extentX, call.extentY, stamps, selected.orientation, selected.x, selected.y,
              std::sqrt(static_cast<double>(mean)));
}

// The passes, the work of each cut into chunks: the selection by blocks of
// rows, then the images of the pass (each draws into its own canvas and
// inhibits its own maps), then, on more than one thread, the totals corrected
// orientation by orientation, adding the images' corrections in ascending
// order of image.
void pursue(JointPursuitCall& call, SimdTarget target, Split& split) {
    const int32_t N = call.imageCount;
    const int32_t O = call.orientationCount;
    const int32_t X = call.extentX;
    const int32_t Y = call.extentY;
    const NeighbourTable& table = call.neighbourTable;
    const StampSet stamps = {call.stamps, call.stampHalfSize};
    const int64_t reach = 2 * static_cast<int64_t>(call.stampHalfSize) + call.positionShiftLimit;

    for (int32_t k = 0; k < call.elementCount; ++k) {
        // Selection: the first strictly largest total in scan order. When no
        // total exceeds -1e10 the first interior position at orientation 0
        // stands, so the pass still places an element inside the maps.
        const SelectedElement selected = selectByBlocks(call, target, split);
        recordElement(call, k, selected, stamps);
        const int32_t bestO = selected.orientation;
        const int32_t bestX = selected.x;
        const int32_t bestY = selected.y;

        // Each image at its own shift of the element (its own maps only: no
        // image's inhibition changes what another reads here).
        const int64_t offset = mapOffset(bestX, bestY, X);
        bool anyPlaced = false;
        for (int32_t i = 0; i < N; ++i) {
            const float u = call.pooledMaps[gridEntry(call, i, bestO)][offset];
            const int32_t w = call.winnerMaps[gridEntry(call, i, bestO)][offset];
            split.placed[i] = u > 0.0f;
            split.placedValue[i] = u;
            split.placedO[i] = table.shiftedOrientation[bestO][w];
            split.placedX[i] = bestX + table.deltaX[bestO][w];
            split.placedY[i] = bestY + table.deltaY[bestO][w];
            anyPlaced = anyPlaced || split.placed[i];
        }

        auto image = [&](int64_t chunk, int32_t worker) {
            const int32_t i = static_cast<int32_t>(chunk);
            if (!split.placed[i]) return;
            drawStamp(call.canvases[i], X, Y, stamps, split.placedO[i], split.placedX[i], split.placedY[i],
                      std::sqrt(static_cast<double>(split.placedValue[i])));
            if (split.threads == 1) {
                // The images run in ascending order on the calling thread:
                // each inhibition corrects the shared totals itself, which
                // is the order of additions the corrections reproduce.
                KERNELS_DISPATCH(inhibitAndRepool, target)(call, i, split.placedO[i], split.placedX[i],
                                                           split.placedY[i]);
                return;
            }
            JointPursuitCall own = call;
            own.pooledTotals = split.privateTotals + static_cast<int64_t>(worker) * O;
            // The window the refresh may touch (clipped to the interior).
            const int64_t xFrom = std::max<int64_t>(call.xStart, split.placedX[i] - reach);
            const int64_t xTo = std::min<int64_t>(call.xEnd, split.placedX[i] + reach);
            const int64_t yFrom = std::max<int64_t>(call.yStart, split.placedY[i] - reach);
            const int64_t yTo = std::min<int64_t>(call.yEnd, split.placedY[i] + reach);
            for (int32_t b = 0; b < O; ++b) {
                for (int64_t y = yFrom; y <= yTo; ++y) {
                    float* row = own.pooledTotals[b] + (static_cast<int64_t>(X) * (y - 1) - 1);
                    for (int64_t x = xFrom; x <= xTo; ++x) row[x] = -0.0f;
                }
            }
            KERNELS_DISPATCH(inhibitAndRepool, target)(own, i, split.placedO[i], split.placedX[i], split.placedY[i]);
            // The corrections. A -0 (no correction, or one of -0) changes no
            // total, t + -0 being t for every t: it is left out.
            for (int32_t b = 0; b < O; ++b) {
                float* correction = own.pooledTotals[b];
                const int64_t list = static_cast<int64_t>(i) * O + b;
                int64_t* offsets = split.listOffset + list * split.windowArea;
                float* values = split.listValue + list * split.windowArea;
                int32_t length = 0;
                for (int64_t y = yFrom; y <= yTo; ++y) {
                    const int64_t row = static_cast<int64_t>(X) * (y - 1) - 1;
                    for (int64_t x = xFrom; x <= xTo; ++x) {
                        const float c = correction[row + x];
                        if (c == 0.0f && std::signbit(c)) continue;
                        offsets[length] = row + x;
                        values[length++] = c;
                    }
                }
                split.listLength[list] = length;
            }
        };
        runChunks(split.threads, N, image);

        // The corrections added to the totals, orientation by orientation,
        // image after image as the images' inhibitions one after the other
        // add them.
        auto orientation = [&](int64_t b, int32_t) {
            float* total = call.pooledTotals[b];
            for (int32_t i = 0; i < N; ++i) {
                if (!split.placed[i]) continue;
                const int64_t list = static_cast<int64_t>(i) * O + b;
                const int64_t* offsets = split.listOffset + list * split.windowArea;
                const float* values = split.listValue + list * split.windowArea;
                for (int32_t k = 0; k < split.listLength[list]; ++k) total[offsets[k]] = total[offsets[k]] + values[k];
            }
        };
        if (split.threads > 1 && anyPlaced) runChunks(split.threads, O, orientation);
    }
}

}  // namespace

void pursueElements(JointPursuitCall& call, SimdTarget target) {
    Split split = beginSplit(call, pursuitThreads(call));
    pursue(call, target, split);
    endSplit(call, split);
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
