// rotate_crop(patch, source, sourceCentreX, sourceCentreY, patchCentreX,
//             patchCentreY, patchExtentX, patchExtentY, sourceExtentX,
//             sourceExtentY, angle)
// Entry adapter: checks the arguments, then resamples the rotated patch.
#include <cstdint>

#include "host/intake.h"
#include "maputil/rotate_crop.h"

namespace {

enum {
    IN_PATCH, IN_SOURCE, IN_SOURCE_CENTRE_X, IN_SOURCE_CENTRE_Y, IN_PATCH_CENTRE_X, IN_PATCH_CENTRE_Y,
    IN_PATCH_X, IN_PATCH_Y, IN_SOURCE_EXTENT_X, IN_SOURCE_EXTENT_Y, IN_ANGLE
};

using arg::kMax;
using arg::kMin;
using Record = RotateCropCall;
const Argument kArguments[] = {
    arg::array("patch", arg::kFourByte, arg::kWritten, countOf(IN_PATCH_X, IN_PATCH_Y), RECORD_FIELD(patch)),
    arg::array("source", arg::kFourByte),
    arg::integer("sourceCentreX", kMin, kMax, RECORD_FIELD(sourceCentreX)),
    arg::integer("sourceCentreY", kMin, kMax, RECORD_FIELD(sourceCentreY)),
    arg::integer("patchCentreX", kMin, kMax, RECORD_FIELD(patchCentreX)),
    arg::integer("patchCentreY", kMin, kMax, RECORD_FIELD(patchCentreY)),
    arg::integer("patchExtentX", kMin, kMax, RECORD_FIELD(patchExtentX)),
    arg::integer("patchExtentY", kMin, kMax, RECORD_FIELD(patchExtentY)),
    arg::integer("sourceExtentX", kMin, kMax, RECORD_FIELD(sourceExtentX)),
    arg::integer("sourceExtentY", kMin, kMax, RECORD_FIELD(sourceExtentY)),
    arg::finite("angle", RECORD_FIELD(angle)),
};
const ArgumentTable kTable = argumentTable("rotate_crop", kArguments);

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

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments. Extents of 0 or below are valid: an empty patch is
    // not written, an empty source is never read and leaves the patch all
    // zero; an array the call does not touch is not judged.
    RotateCropCall call = {};
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs, &call);
    const int64_t patchCells = checkedProduct(call.patchExtentX, call.patchExtentY);
    gatherArrays(in, &call);
    // With no patch cell nothing of the source is read either.
    call.source = arrayOf<const uint32_t>(
        in, IN_SOURCE, patchCells > 0 ? checkedProduct(call.sourceExtentX, call.sourceExtentY) : 0);
    checkSharing(in);

    if (patchCells > 0) {
        checkOffsets(in, IN_PATCH_CENTRE_X, call.patchCentreX, call.patchExtentX);
        checkOffsets(in, IN_PATCH_CENTRE_Y, call.patchCentreY, call.patchExtentY);
        const SourceReach reach = rotatedSourceReach(call);
        checkReach(in, IN_SOURCE_CENTRE_X, 'x', reach.lowX, reach.highX);
        checkReach(in, IN_SOURCE_CENTRE_Y, 'y', reach.lowY, reach.highY);
    }

    // Do the job.
    rotateCrop(call);
}
