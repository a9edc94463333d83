// joint_pursuit(orientationCount, positionShiftLimit, orientationShiftLimit,
//               elementCount, responseRows, imageCount, extentX, extentY,
//               responseMaps, stampHalfSize, overlapMasks, stamps,
//               calibrationLength, calibrationWeight, calibrationKey,
//               calibrationOffset, elementOrientation, elementX, elementY,
//               elementWeight, elementOffset, commonCanvas, canvases)
// Entry adapter: checks the arguments, gathers the map tables, runs the kernel.
#include <cmath>
#include <cstdint>

#include "host/intake.h"
#include "core/scratch.h"
#include "pursuit/joint_pursuit.h"

namespace {

enum {
    IN_ORIENTATION_COUNT,
    IN_POSITION_SHIFT_LIMIT,
    IN_ORIENTATION_SHIFT_LIMIT,
    IN_ELEMENT_COUNT,
    IN_RESPONSE_ROWS,
    IN_IMAGE_COUNT,
    IN_EXTENT_X,
    IN_EXTENT_Y,
    IN_RESPONSE_MAPS,
    IN_STAMP_HALF_SIZE,
    IN_OVERLAP_MASKS,
    IN_STAMPS,
    IN_CALIBRATION_LENGTH,
    IN_CALIBRATION_WEIGHT,
    IN_CALIBRATION_KEY,
    IN_CALIBRATION_OFFSET,
    IN_ELEMENT_ORIENTATION,
    IN_ELEMENT_X,
    IN_ELEMENT_Y,
    IN_ELEMENT_WEIGHT,
    IN_ELEMENT_OFFSET,
    IN_COMMON_CANVAS,
    IN_CANVASES,
    IN_COUNT
};

const char* const kNames[IN_COUNT] = {
    "orientationCount",  "positionShiftLimit", "orientationShiftLimit", "elementCount",      "responseRows",
    "imageCount",        "extentX",            "extentY",               "responseMaps",      "stampHalfSize",
    "overlapMasks",      "stamps",             "calibrationLength",     "calibrationWeight", "calibrationKey",
    "calibrationOffset", "elementOrientation", "elementX",              "elementY",          "elementWeight",
    "elementOffset",     "commonCanvas",       "canvases"};

// The numeric scalars; those of class double take part in the sharing check,
// since a one-element written vector could be the same array.
const int kScalars[] = {IN_ORIENTATION_COUNT, IN_POSITION_SHIFT_LIMIT, IN_ORIENTATION_SHIFT_LIMIT,
                        IN_ELEMENT_COUNT,     IN_RESPONSE_ROWS,        IN_IMAGE_COUNT,
                        IN_EXTENT_X,          IN_EXTENT_Y,             IN_STAMP_HALF_SIZE,
                        IN_CALIBRATION_LENGTH};
const int kScalarCount = sizeof kScalars / sizeof kScalars[0];

// Scratch tables beyond these cannot be counted in 32 bits or sized in bytes.
const int64_t kMaxCells = INT32_MAX;
const int64_t kMaxBytes = INT64_MAX / 4;

void checkInterior(const Intake& in, int index, int32_t extent, int64_t margin) {
    const int64_t least = 2 * margin + 3;
    if (extent < least) {
        failArgument(in, index, "outOfRange",
                     "must be at least 2*positionShiftLimit + 2*stampHalfSize + 3 = %lld, so that the interior "
                     "where elements are placed is not empty; got %d.",
                     static_cast<long long>(least), extent);
    }
}

void checkKey(const Intake& in, const double* key, int32_t length) {
    for (int32_t j = 0; j < length; ++j) {
        if (std::isnan(key[j])) {
            failArgument(in, IN_CALIBRATION_KEY, "outOfRange", "entry %d is NaN; the keys must be numbers.", j + 1);
        }
        if (j > 0 && key[j] < key[j - 1]) {
            failArgument(in, IN_CALIBRATION_KEY, "outOfRange",
                         "must never decrease, but entry %d (%.17g) is below entry %d (%.17g).", j + 1, key[j], j,
                         key[j - 1]);
        }
    }
}

}  // namespace

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments.
    Intake in = beginIntake("joint_pursuit", kNames, IN_COUNT, nlhs, nrhs, prhs);
    const int32_t O = integerScalar(in, IN_ORIENTATION_COUNT, 1, INT32_MAX);
    const int32_t L = integerScalar(in, IN_POSITION_SHIFT_LIMIT, 0, INT32_MAX);
    const int32_t S = integerScalar(in, IN_ORIENTATION_SHIFT_LIMIT, 0, O);
    const int32_t K = integerScalar(in, IN_ELEMENT_COUNT, 1, INT32_MAX);
    const int32_t R = integerScalar(in, IN_RESPONSE_ROWS, 1, INT32_MAX);
    const int32_t N = integerScalar(in, IN_IMAGE_COUNT, 1, INT32_MAX);
    if (R < N) {
        failArgument(in, IN_RESPONSE_ROWS, "outOfRange", "must be at least imageCount (%d), got %d.", N, R);
    }
    const int32_t X = integerScalar(in, IN_EXTENT_X, 1, INT32_MAX);
    const int32_t Y = integerScalar(in, IN_EXTENT_Y, 1, INT32_MAX);
    const int32_t h = integerScalar(in, IN_STAMP_HALF_SIZE, 0, INT32_MAX);
    const int32_t T = integerScalar(in, IN_CALIBRATION_LENGTH, 1, INT32_MAX);
    const int64_t margin = static_cast<int64_t>(L) + h;
    checkInterior(in, IN_EXTENT_X, X, margin);
    checkInterior(in, IN_EXTENT_Y, Y, margin);

    const int64_t entries = checkedProduct(2 * static_cast<int64_t>(L) + 1, 2 * static_cast<int64_t>(S) + 1);
    if (entries > kMaxCells) {
        failArgument(in, IN_POSITION_SHIFT_LIMIT, "tooLarge",
                     "and orientationShiftLimit give a neighbourhood of (2L + 1)(2S + 1) = %lld entries per "
                     "orientation, more than a table can hold.",
                     static_cast<long long>(entries));
    }
    const int64_t cells = static_cast<int64_t>(X) * Y;
    if (cells > kMaxCells) {
        failArgument(in, IN_EXTENT_X, "tooLarge", "and extentY give maps of %lld cells, more than a table can hold.",
                     static_cast<long long>(cells));
    }
    const int64_t gridCount = static_cast<int64_t>(N) * O;
    const int64_t scratchBytes = checkedProduct(checkedProduct(2 * static_cast<int64_t>(N) + 1, O), 4 * cells);
    if (gridCount > kMaxCells || scratchBytes > kMaxBytes) {
        failArgument(in, IN_IMAGE_COUNT, "tooLarge",
                     "and orientationCount give (2N + 1)*O = %lld pooling maps of %lld cells, more than the "
                     "scratch tables can hold.",
                     static_cast<long long>(checkedProduct(2 * static_cast<int64_t>(N) + 1, O)),
                     static_cast<long long>(cells));
    }
    const int64_t maskCount = static_cast<int64_t>(O) * O;
    if (maskCount > kMaxCells) {
        failArgument(in, IN_ORIENTATION_COUNT, "tooLarge", "gives %lld overlap masks, more than a table can hold.",
                     static_cast<long long>(maskCount));
    }

    // Cell counts first, so that the sharing registry below is sized by arrays that exist.
    const int64_t responseCellCount = checkedProduct(R, O - 1) + N;  // the last cell read is (N - 1) + R(O - 1)
    const mxArray* responseCells = cellArgument(in, IN_RESPONSE_MAPS, responseCellCount);
    const mxArray* maskCells = cellArgument(in, IN_OVERLAP_MASKS, maskCount);
    const mxArray* stampCells = cellArgument(in, IN_STAMPS, O);
    const mxArray* canvasCells = cellArgument(in, IN_CANVASES, N);
    reserveBlocks(in, kScalarCount + gridCount + maskCount + O + 3 + 5 + 1 + N);
    for (int s = 0; s < kScalarCount; ++s) {
        if (mxGetClassID(prhs[kScalars[s]]) == mxDOUBLE_CLASS) doubleArray(in, kScalars[s], 1);
    }

    // Gather the tables (left to the host, which reclaims them when the call ends).
    float** responses = scratchArray<float*>(static_cast<size_t>(gridCount));
    for (int32_t i = 0; i < N; ++i) {
        for (int32_t o = 0; o < O; ++o) {
            const int64_t cell = i + static_cast<int64_t>(R) * o;
            responses[i + static_cast<int64_t>(N) * o] = static_cast<float*>(
                cellData(in, IN_RESPONSE_MAPS, responseCells, cell, ArrayKind::Single, cells, Access::Written));
        }
    }
    const int64_t maskSide = 4 * static_cast<int64_t>(h) + 1;
    const int64_t stampSide = 2 * static_cast<int64_t>(h) + 1;
    const double** masks = scratchArray<const double*>(static_cast<size_t>(maskCount));
    for (int32_t a = 0; a < O; ++a) {
        for (int32_t b = 0; b < O; ++b) {
            const int64_t cell = a + static_cast<int64_t>(O) * b;
            masks[cell] = static_cast<const double*>(cellData(in, IN_OVERLAP_MASKS, maskCells, cell, ArrayKind::Double,
                                                              checkedProduct(maskSide, maskSide), Access::Read));
        }
    }
    const double** stamps = scratchArray<const double*>(static_cast<size_t>(O));
    for (int32_t o = 0; o < O; ++o) {
        stamps[o] = static_cast<const double*>(cellData(in, IN_STAMPS, stampCells, o, ArrayKind::Double,
                                                        checkedProduct(stampSide, stampSide), Access::Read));
    }
    const double* weight = doubleArray(in, IN_CALIBRATION_WEIGHT, T);
    const double* key = doubleArray(in, IN_CALIBRATION_KEY, T);
    const double* offset = doubleArray(in, IN_CALIBRATION_OFFSET, T);
    checkKey(in, key, T);
    double* elementOrientation = writableDoubleArray(in, IN_ELEMENT_ORIENTATION, K);
    double* elementX = writableDoubleArray(in, IN_ELEMENT_X, K);
    double* elementY = writableDoubleArray(in, IN_ELEMENT_Y, K);
    double* elementWeight = writableDoubleArray(in, IN_ELEMENT_WEIGHT, K);
    double* elementOffset = writableDoubleArray(in, IN_ELEMENT_OFFSET, K);
    float* commonCanvas = static_cast<float*>(
        const_cast<void*>(typedArray(in, IN_COMMON_CANVAS, ArrayKind::Single, cells, Access::Written)));
    float** canvases = scratchArray<float*>(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i) {
        canvases[i] = static_cast<float*>(
            cellData(in, IN_CANVASES, canvasCells, i, ArrayKind::Single, cells, Access::Written));
    }
    checkSharing(in);

    // Do the job.
    JointPursuitCall call = {};
    call.orientationCount = O;
    call.positionShiftLimit = L;
    call.orientationShiftLimit = S;
    call.elementCount = K;
    call.imageCount = N;
    call.extentX = X;
    call.extentY = Y;
    call.stampHalfSize = h;
    call.calibrationLength = T;
    call.responseMaps = {responses, N};
    call.overlapMasks = {masks, O};
    call.stamps = stamps;
    call.calibrationWeight = weight;
    call.calibrationKey = key;
    call.calibrationOffset = offset;
    call.elementOrientation = elementOrientation;
    call.elementX = elementX;
    call.elementY = elementY;
    call.elementWeight = elementWeight;
    call.elementOffset = elementOffset;
    call.commonCanvas = commonCanvas;
    call.canvases = canvases;
    jointPursuit(call);
}
