#pragma once
// Joint pursuit: learns one common template of K oriented elements from N
// training images. All positions of the interior are pooled once, for every
// orientation and image; then each pass selects the orientation and position
// with the largest pooled total over the images, stores it with a weight and
// an offset read from a calibration table, draws it into the common canvas,
// and, in every image where its pooled response is positive, draws the
// image's shifted copy and inhibits and re-pools that image around it.
#include <cstdint>

#include "core/map_grid.h"
#include "elements/neighbour_table.h"

enum class SimdTarget : int32_t;  // core/cpu_dispatch.h

// The per-call record every operation of the kernel shares: parameters and
// data pointers filled at intake, the neighbourhood table, the interior and
// the scratch tables. Nothing of it survives the call.
struct JointPursuitCall {
    int32_t orientationCount;       // O
    int32_t positionShiftLimit;     // L
    int32_t orientationShiftLimit;  // S
    int32_t elementCount;           // K
    int32_t imageCount;             // N
    int32_t extentX;                // X, of every map and canvas
    int32_t extentY;                // Y
    int32_t stampHalfSize;          // h: stamps (2h + 1)^2, masks (4h + 1)^2
    int32_t calibrationLength;      // T

    MapGrid<float> responseMaps;         // N rows x O columns, inhibited in place
    MapGrid<const double> overlapMasks;  // O rows x O columns: (a, b) acts on orientation b around an element a
    const double* const* stamps;         // O stamps, (2h + 1) x (2h + 1), column-major

    const double* calibrationWeight;  // T entries each; the key never decreases
    const double* calibrationKey;
    const double* calibrationOffset;

    double* elementOrientation;  // K entries each, written
    double* elementX;
    double* elementY;
    double* elementWeight;
    double* elementOffset;

    float* commonCanvas;      // X x Y
    float* const* canvases;   // N canvases of X x Y

    NeighbourTable neighbourTable;

    int32_t xStart, xEnd, yStart, yEnd;  // the interior, both ends included

    // Scratch tables, zero outside the interior.
    float** pooledTotals;   // O maps: sum over the images of the pooled maps
    float** pooledMaps;     // N * O maps, entry i + N * o
    int32_t** winnerMaps;   // N * O maps: the winning entry of each pooled value
};

// Weight and offset of one element.
struct CalibrationValue {
    double weight;
    double offset;
};

// The kernel of joint_pursuit, the whole call: clears the canvases, builds
// the neighbourhood table, pools the interior, runs the K passes and releases
// every scratch table.
void jointPursuit(JointPursuitCall& call);

// The steps of jointPursuit, in the order it runs them. Those taking a
// target run their dispatched parts (core/simd_dispatch.h) on it.
void clearCanvases(const JointPursuitCall& call);
void poolInterior(JointPursuitCall& call, SimdTarget target);  // allocatePooling, then fillPooling
void pursueElements(JointPursuitCall& call, SimdTarget target);
void releasePooling(JointPursuitCall& call);  // the three scratch tables

// Allocates the three scratch tables and fixes the interior.
void allocatePooling(JointPursuitCall& call);

// The element a pass selects: the first largest pooled total in scan order
// (x, y, then orientation), at least -1e10.
struct SelectedElement {
    float total;
    int32_t orientation;
    int32_t x;
    int32_t y;
};

namespace plain {
// The steps jointPursuit dispatches, as the plain loops (inhibitAndRepool is
// in pursuit/inhibit_and_repool.h).

// After allocatePooling: fills the pooled maps, winner maps and totals of the
// interior.
void fillPooling(JointPursuitCall& call);

// The selection scan. When no total exceeds -1e10 the first interior
// position at orientation 0 stands, with -1e10.
SelectedElement selectElement(const JointPursuitCall& call);
}  // namespace plain

// Linear interpolation in the calibration table at a mean pooled response:
// the last row at or above the last key, the row itself at a key (the highest
// row holding it), row 0 below the first key.
CalibrationValue interpolateCalibration(const JointPursuitCall& call, float mean);

// Pooled-map cell of image i at orientation o.
inline int64_t gridEntry(const JointPursuitCall& call, int32_t image, int32_t orientation) {
    return static_cast<int64_t>(image) + static_cast<int64_t>(call.imageCount) * orientation;
}
