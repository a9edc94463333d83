// render_model(imageCount, extentsX, extentsY, orientationCount,
//              positionShiftLimit, orientationShiftLimit, stampHalfSize,
//              responseMaps, stamps, elementCount, elementOrientation,
//              elementX, elementY, canvases, imageNumber, displacementX,
//              displacementY)
// Entry adapter: checks the arguments, gathers the map and stamp tables, runs
// the kernel.
#include <cstdint>

#include "detect/render_model.h"
#include "host/intake.h"
#include "core/round_arg.h"
#include "core/scratch.h"

namespace {

enum {
    IN_IMAGE_COUNT,
    IN_EXTENTS_X,
    IN_EXTENTS_Y,
    IN_ORIENTATION_COUNT,
    IN_POSITION_SHIFT_LIMIT,
    IN_ORIENTATION_SHIFT_LIMIT,
    IN_STAMP_HALF_SIZE,
    IN_RESPONSE_MAPS,
    IN_STAMPS,
    IN_ELEMENT_COUNT,
    IN_ELEMENT_ORIENTATION,
    IN_ELEMENT_X,
    IN_ELEMENT_Y,
    IN_CANVASES,
    IN_IMAGE_NUMBER,
    IN_DISPLACEMENT_X,
    IN_DISPLACEMENT_Y,
    IN_COUNT
};

const char* const kNames[IN_COUNT] = {
    "imageCount",    "extentsX",       "extentsY",           "orientationCount", "positionShiftLimit",
    "orientationShiftLimit", "stampHalfSize", "responseMaps", "stamps",          "elementCount",
    "elementOrientation", "elementX",  "elementY",           "canvases",         "imageNumber",
    "displacementX", "displacementY"};

// Vectors registered for the sharing check besides the cells: two extents,
// three element vectors.
const int64_t kVectorCount = 5;

// The data of a cell the kernel does not read. It is still registered for the
// sharing check when the canvas could share it (a non-empty real single
// array): writing the canvas must not change another canvas or a response map.
// Its class and size are not checked otherwise.
void* unreadCell(Intake& in, int index, const mxArray* cells, int64_t cell) {
    const mxArray* array = mxGetCell(cells, static_cast<mwIndex>(cell));
    if (array == nullptr) return nullptr;
    if (mxGetClassID(array) == mxSINGLE_CLASS && !mxIsSparse(array) && !mxIsComplex(array) &&
        mxGetNumberOfElements(array) > 0) {
        return cellData(in, index, cells, cell, ArrayKind::Single, 1, Access::Read);
    }
    return mxGetData(array);
}

// A cell the kernel reads or writes (need > 0) is checked and registered; any
// other is gathered as unreadCell.
void* gatherCell(Intake& in, int index, const mxArray* cells, int64_t cell, ArrayKind kind, int64_t need,
                 Access access) {
    if (need > 0) return cellData(in, index, cells, cell, kind, need, access);
    return unreadCell(in, index, cells, cell);
}

// Entry `entry` (0-based) of an extent vector, the only one read.
int32_t drawnExtent(const Intake& in, int index, const double* extents, int32_t entry) {
    const double value = extents[entry];
    if (!roundsInto32Bits(value)) {
        failArgument(in, index, "outOfRange",
                     "entry %d (the extent of the drawn image) must be finite and round to a 32-bit integer, "
                     "got %.17g.",
                     entry + 1, value);
    }
    return roundArg(value);
}

// Every rounded position plus the displacement must stay within 32 bits.
void checkDisplacedPositions(const Intake& in, int index, const double* positions, int64_t count,
                             int32_t displacement, int displacementIndex) {
    for (int64_t k = 0; k < count; ++k) {
        const int64_t sum = static_cast<int64_t>(roundArg(positions[k])) + displacement;
        if (sum < INT32_MIN || sum > INT32_MAX) {
            failArgument(in, index, "outOfRange",
                         "entry %lld rounds to %d, which plus %s (argument %d) = %d gives %lld, beyond 32-bit "
                         "integers.",
                         static_cast<long long>(k + 1), roundArg(positions[k]), in.names[displacementIndex],
                         displacementIndex + 1, displacement, static_cast<long long>(sum));
        }
    }
}

}  // namespace

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments: the scalars first, since they size everything
    // else, then the cell counts, the vectors and the cells.
    Intake in = beginIntake("render_model", kNames, IN_COUNT, nlhs, nrhs, prhs);
    const int32_t N = integerScalar(in, IN_IMAGE_COUNT, 1, INT32_MAX);
    const int32_t O = integerScalar(in, IN_ORIENTATION_COUNT, 1, INT32_MAX);
    const int32_t L = integerScalar(in, IN_POSITION_SHIFT_LIMIT, 0, INT32_MAX);
    const int32_t S = integerScalar(in, IN_ORIENTATION_SHIFT_LIMIT, 0, O);
    const int64_t entries = checkedProduct(2 * static_cast<int64_t>(L) + 1, 2 * static_cast<int64_t>(S) + 1);
    if (entries > INT32_MAX || checkedProduct(entries, O) > INT64_MAX / 16) {
        failArgument(in, IN_POSITION_SHIFT_LIMIT, "tooLarge",
                     "and orientationShiftLimit give a neighbourhood of (2L + 1)(2S + 1) = %lld entries per "
                     "orientation, more than a table can hold.",
                     static_cast<long long>(entries));
    }
    const int32_t h = integerScalar(in, IN_STAMP_HALF_SIZE, 0, INT32_MAX);
    const int64_t side = 2 * static_cast<int64_t>(h) + 1;
    const int32_t K = integerScalar(in, IN_ELEMENT_COUNT, 0, INT32_MAX);
    const int32_t a = integerScalar(in, IN_IMAGE_NUMBER, 1, N) - 1;
    const int32_t displacementX = integerScalar(in, IN_DISPLACEMENT_X, INT32_MIN, INT32_MAX);
    const int32_t displacementY = integerScalar(in, IN_DISPLACEMENT_Y, INT32_MIN, INT32_MAX);
    const int64_t cellCount = static_cast<int64_t>(N) * O;
    const mxArray* responseCells = cellArgument(in, IN_RESPONSE_MAPS, cellCount);
    const mxArray* stampCells = cellArgument(in, IN_STAMPS, O);
    const mxArray* canvasCells = cellArgument(in, IN_CANVASES, N);

    reserveBlocks(in, kVectorCount + cellCount + O + N);
    const double* extentsX = doubleArray(in, IN_EXTENTS_X, N);
    const double* extentsY = doubleArray(in, IN_EXTENTS_Y, N);
    const int32_t X = drawnExtent(in, IN_EXTENTS_X, extentsX, a);
    const int32_t Y = drawnExtent(in, IN_EXTENTS_Y, extentsY, a);
    const double* orientations = doubleArray(in, IN_ELEMENT_ORIENTATION, K);
    const double* xs = doubleArray(in, IN_ELEMENT_X, K);
    const double* ys = doubleArray(in, IN_ELEMENT_Y, K);
    checkIntegerEntries(in, IN_ELEMENT_ORIENTATION, orientations, K, 0, O - 1);
    checkIntegerEntries(in, IN_ELEMENT_X, xs, K, INT32_MIN, INT32_MAX);
    checkIntegerEntries(in, IN_ELEMENT_Y, ys, K, INT32_MIN, INT32_MAX);
    checkDisplacedPositions(in, IN_ELEMENT_X, xs, K, displacementX, IN_DISPLACEMENT_X);
    checkDisplacedPositions(in, IN_ELEMENT_Y, ys, K, displacementY, IN_DISPLACEMENT_Y);

    // Gather the tables (left to the host, which reclaims them when the call
    // ends). Only image a's response maps and canvas are read and written.
    const int64_t drawnCells = (X < 1 || Y < 1) ? 0 : static_cast<int64_t>(X) * Y;
    const float** responses = scratchArray<const float*>(static_cast<size_t>(cellCount));
    const double** stamps = scratchArray<const double*>(static_cast<size_t>(O));
    float** canvases = scratchArray<float*>(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i) {
        const int64_t need = i == a ? drawnCells : 0;
        for (int32_t o = 0; o < O; ++o) {
            const int64_t cell = i + static_cast<int64_t>(N) * o;
            responses[cell] = static_cast<const float*>(
                gatherCell(in, IN_RESPONSE_MAPS, responseCells, cell, ArrayKind::Single, need, Access::Read));
        }
    }
    for (int32_t o = 0; o < O; ++o) {
        stamps[o] = static_cast<const double*>(
            cellData(in, IN_STAMPS, stampCells, o, ArrayKind::Double, checkedProduct(side, side), Access::Read));
    }
    for (int32_t i = 0; i < N; ++i) {
        const int64_t need = i == a ? drawnCells : 0;
        canvases[i] = static_cast<float*>(
            gatherCell(in, IN_CANVASES, canvasCells, i, ArrayKind::Single, need, Access::Written));
    }
    checkSharing(in);

    // Do the job.
    RenderModelCall call = {};
    call.imageCount = N;
    call.orientationCount = O;
    call.positionShiftLimit = L;
    call.orientationShiftLimit = S;
    call.stampHalfSize = h;
    call.elementCount = K;
    call.displacementX = displacementX;
    call.displacementY = displacementY;
    call.image = a;
    call.extentsX = extentsX;
    call.extentsY = extentsY;
    call.responseMaps = {responses, N};
    call.stamps = stamps;
    call.canvases = canvases;
    call.elementOrientation = orientations;
    call.elementX = xs;
    call.elementY = ys;
    renderModel(call);
}
