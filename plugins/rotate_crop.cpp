// rotate_crop(patch, source, sourceCentreX, sourceCentreY, patchCentreX,
//             patchCentreY, patchExtentX, patchExtentY, sourceExtentX,
//             sourceExtentY, angle)
// Entry adapter: checks the arguments, then resamples the rotated patch.
#include <cstdint>

#include "host/intake.h"
#include "maputil/rotate_crop.h"

namespace {

enum {
    IN_PATCH,
    IN_SOURCE,
    IN_SOURCE_CENTRE_X,
    IN_SOURCE_CENTRE_Y,
    IN_PATCH_CENTRE_X,
    IN_PATCH_CENTRE_Y,
    IN_PATCH_EXTENT_X,
    IN_PATCH_EXTENT_Y,
    IN_SOURCE_EXTENT_X,
    IN_SOURCE_EXTENT_Y,
    IN_ANGLE,
    IN_COUNT
};

const char* const kNames[IN_COUNT] = {"patch",        "source",       "sourceCentreX", "sourceCentreY",
                                      "patchCentreX", "patchCentreY", "patchExtentX",  "patchExtentY",
                                      "sourceExtentX", "sourceExtentY", "angle"};

// The offsets x - P for x = 1 .. extent must be 32-bit integers.
void checkOffsets(const Intake& in, int centreIndex, int32_t centre, int32_t extent) {
    const int64_t low = 1 - static_cast<int64_t>(centre);
    const int64_t high = static_cast<int64_t>(extent) - centre;
    if (low < INT32_MIN || high > INT32_MAX) {
        failArgument(in, centreIndex, "outOfRange",
                     "gives patch offsets from %lld to %lld with a patch extent of %d; they must fit 32 bits.",
                     static_cast<long long>(low), static_cast<long long>(high), static_cast<int>(extent));
    }
}

// Every rotated source position must be a 32-bit integer.
void checkReach(const Intake& in, int centreIndex, char axis, double low, double high) {
    if (low < INT32_MIN || high > INT32_MAX) {
        failArgument(in, centreIndex, "outOfRange",
                     "with the patch centre, extents and angle gives source %c positions from %.17g to %.17g; "
                     "they must fit 32 bits.",
                     axis, low, high);
    }
}

}  // namespace

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments.
    Intake in = beginIntake("rotate_crop", kNames, IN_COUNT, nlhs, nrhs, prhs);
    RotateCropCall call;
    call.sourceCentreX = integerScalar(in, IN_SOURCE_CENTRE_X, INT32_MIN, INT32_MAX);
    call.sourceCentreY = integerScalar(in, IN_SOURCE_CENTRE_Y, INT32_MIN, INT32_MAX);
    call.patchCentreX = integerScalar(in, IN_PATCH_CENTRE_X, INT32_MIN, INT32_MAX);
    call.patchCentreY = integerScalar(in, IN_PATCH_CENTRE_Y, INT32_MIN, INT32_MAX);
    // Extents of 0 or below are valid: an empty patch is not written, an
    // empty source is never read and leaves the patch all zero.
    call.patchExtentX = integerScalar(in, IN_PATCH_EXTENT_X, INT32_MIN, INT32_MAX);
    call.patchExtentY = integerScalar(in, IN_PATCH_EXTENT_Y, INT32_MIN, INT32_MAX);
    call.sourceExtentX = integerScalar(in, IN_SOURCE_EXTENT_X, INT32_MIN, INT32_MAX);
    call.sourceExtentY = integerScalar(in, IN_SOURCE_EXTENT_Y, INT32_MIN, INT32_MAX);
    call.angle = finiteScalar(in, IN_ANGLE);

    reserveBlocks(in, 2);
    call.patch = static_cast<uint32_t*>(const_cast<void*>(typedArray(
        in, IN_PATCH, ArrayKind::FourByte, checkedProduct(call.patchExtentX, call.patchExtentY), Access::Written)));
    call.source = static_cast<const uint32_t*>(typedArray(
        in, IN_SOURCE, ArrayKind::FourByte, checkedProduct(call.sourceExtentX, call.sourceExtentY), Access::Read));
    checkSharing(in);

    const bool patchHasCells = call.patchExtentX >= 1 && call.patchExtentY >= 1;
    if (patchHasCells) {
        checkOffsets(in, IN_PATCH_CENTRE_X, call.patchCentreX, call.patchExtentX);
        checkOffsets(in, IN_PATCH_CENTRE_Y, call.patchCentreY, call.patchExtentY);
        const SourceReach reach = rotatedSourceReach(call);
        checkReach(in, IN_SOURCE_CENTRE_X, 'x', reach.lowX, reach.highX);
        checkReach(in, IN_SOURCE_CENTRE_Y, 'y', reach.lowY, reach.highY);
    }

    // Do the job.
    rotateCrop(call);
}
