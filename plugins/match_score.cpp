// match_score(imageCount, extentsX, extentsY, orientationCount, elementCount,
//             elementOrientation, elementDx, elementDy, elementWeight,
//             elementOffset, pooledMaps, scoreMaps, peakScore, peakX, peakY,
//             searchFraction)
// Entry adapter: checks the arguments, gathers the map tables, runs the kernel.
#include <cstdint>

#include "detect/match_score.h"
#include "host/intake.h"
#include "core/round_arg.h"
#include "core/scratch.h"

namespace {

enum {
    IN_IMAGE_COUNT,
    IN_EXTENTS_X,
    IN_EXTENTS_Y,
    IN_ORIENTATION_COUNT,
    IN_ELEMENT_COUNT,
    IN_ELEMENT_ORIENTATION,
    IN_ELEMENT_DX,
    IN_ELEMENT_DY,
    IN_ELEMENT_WEIGHT,
    IN_ELEMENT_OFFSET,
    IN_POOLED_MAPS,
    IN_SCORE_MAPS,
    IN_PEAK_SCORE,
    IN_PEAK_X,
    IN_PEAK_Y,
    IN_SEARCH_FRACTION,
    IN_COUNT
};

const char* const kNames[IN_COUNT] = {
    "imageCount",   "extentsX",      "extentsY",   "orientationCount", "elementCount", "elementOrientation",
    "elementDx",    "elementDy",     "elementWeight", "elementOffset", "pooledMaps",   "scoreMaps",
    "peakScore",    "peakX",         "peakY",      "searchFraction"};

// Vectors registered for the sharing check besides the map cells: two
// extents, five element vectors, three result vectors.
const int64_t kVectorCount = 10;

// Elements of every map of an image. An image with an extent below 1 has no
// positions; the check of its search region ensures its region is empty, so
// none of its maps is read or written.
int64_t mapElements(int32_t extentX, int32_t extentY) {
    return (extentX < 1 || extentY < 1) ? 0 : static_cast<int64_t>(extentX) * extentY;
}

}  // namespace

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments: the counts and the fraction first, since they size
    // everything else, then the vectors, the search regions and the maps.
    Intake in = beginIntake("match_score", kNames, IN_COUNT, nlhs, nrhs, prhs);
    const int32_t N = integerScalar(in, IN_IMAGE_COUNT, 0, INT32_MAX);
    const int32_t O = integerScalar(in, IN_ORIENTATION_COUNT, 1, INT32_MAX);
    const int32_t K = integerScalar(in, IN_ELEMENT_COUNT, 0, INT32_MAX);
    const double f = finiteScalar(in, IN_SEARCH_FRACTION);
    const int64_t cellCount = static_cast<int64_t>(N) * O;
    const mxArray* pooledCells = cellArgument(in, IN_POOLED_MAPS, cellCount);
    const mxArray* scoreCells = cellArgument(in, IN_SCORE_MAPS, N);

    reserveBlocks(in, kVectorCount + cellCount + N);
    const double* extentsX = doubleArray(in, IN_EXTENTS_X, N);
    const double* extentsY = doubleArray(in, IN_EXTENTS_Y, N);
    checkIntegerEntries(in, IN_EXTENTS_X, extentsX, N, INT32_MIN, INT32_MAX);
    checkIntegerEntries(in, IN_EXTENTS_Y, extentsY, N, INT32_MIN, INT32_MAX);
    const double* orientations = doubleArray(in, IN_ELEMENT_ORIENTATION, K);
    const double* dxs = doubleArray(in, IN_ELEMENT_DX, K);
    const double* dys = doubleArray(in, IN_ELEMENT_DY, K);
    checkIntegerEntries(in, IN_ELEMENT_ORIENTATION, orientations, K, 0, O - 1);
    checkIntegerEntries(in, IN_ELEMENT_DX, dxs, K, INT32_MIN, INT32_MAX);
    checkIntegerEntries(in, IN_ELEMENT_DY, dys, K, INT32_MIN, INT32_MAX);
    const double* weights = doubleArray(in, IN_ELEMENT_WEIGHT, K);
    const double* offsets = doubleArray(in, IN_ELEMENT_OFFSET, K);
    float* peakScore = static_cast<float*>(
        const_cast<void*>(typedArray(in, IN_PEAK_SCORE, ArrayKind::Single, N, Access::Written)));
    double* peakX = writableDoubleArray(in, IN_PEAK_X, N);
    double* peakY = writableDoubleArray(in, IN_PEAK_Y, N);

    for (int32_t i = 0; i < N; ++i) {
        const int32_t X = roundArg(extentsX[i]);
        const int32_t Y = roundArg(extentsY[i]);
        if (!searchRegionFits(X, Y, f)) {
            const SearchBounds bx = searchBounds(X, f);
            const SearchBounds by = searchBounds(Y, f);
            failArgument(in, IN_SEARCH_FRACTION, "outOfRange",
                         "%.17g gives image %d a search region that reaches outside its maps: x from %.17g to "
                         "%.17g of extent %d, y from %.17g to %.17g of extent %d. A non-empty region must lie "
                         "within 1 .. extent on both axes (for f >= 0: f * extent <= (extent - 1) / 2).",
                         f, i + 1, bx.start, bx.end, X, by.start, by.end, Y);
        }
    }

    // Gather the map tables (left to the host, which reclaims them when the call ends).
    const float** pooled = scratchArray<const float*>(static_cast<size_t>(cellCount));
    float** scores = scratchArray<float*>(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i) {
        const int64_t need = mapElements(roundArg(extentsX[i]), roundArg(extentsY[i]));
        for (int32_t o = 0; o < O; ++o) {
            const int64_t cell = i + static_cast<int64_t>(N) * o;
            pooled[cell] = static_cast<const float*>(
                cellData(in, IN_POOLED_MAPS, pooledCells, cell, ArrayKind::Single, need, Access::Read));
        }
    }
    for (int32_t i = 0; i < N; ++i) {
        const int64_t need = mapElements(roundArg(extentsX[i]), roundArg(extentsY[i]));
        scores[i] = static_cast<float*>(
            cellData(in, IN_SCORE_MAPS, scoreCells, i, ArrayKind::Single, need, Access::Written));
    }
    checkSharing(in);

    // Do the job.
    MatchScoreCall call = {};
    call.imageCount = N;
    call.orientationCount = O;
    call.elementCount = K;
    call.extentsX = extentsX;
    call.extentsY = extentsY;
    call.elementOrientation = orientations;
    call.elementDx = dxs;
    call.elementDy = dys;
    call.elementWeight = weights;
    call.elementOffset = offsets;
    call.pooledMaps = {pooled, N};
    call.scoreMaps = scores;
    call.peakScore = peakScore;
    call.peakX = peakX;
    call.peakY = peakY;
    call.searchFraction = f;
    matchScore(call);
}
