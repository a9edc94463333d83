// rotate_crop: checks the arguments, then resamples the rotated patch.
#include <cstdint>

#include "host/argument_table.h"
#include "maputil/rotate_crop.h"

namespace {

using C = RotateCropCall;
using A = ArgumentsOf<C>;

int64_t patchCells(const C& call) {
    return checkedProduct(call.patchExtentX, call.patchExtentY);
}
// With no patch cell nothing of the source is read either.
int64_t sourceCellsRead(const C& call) {
    return patchCells(call) > 0 ? checkedProduct(call.sourceExtentX, call.sourceExtentY) : 0;
}

// Extents of 0 or below are valid: an empty patch is not written, an empty
// source is never read and leaves the patch all zero; an array the call does
// not touch is not judged.
const Argument<C> kArguments[] = {
    A::array("patch", &C::patch, A::countOf(&C::patchExtentX, &C::patchExtentY)),
    A::array("source", &C::source, A::countBy(sourceCellsRead)),
    A::integer("sourceCentreX", &C::sourceCentreX, A::kMin, A::kMax),
    A::integer("sourceCentreY", &C::sourceCentreY, A::kMin, A::kMax),
    A::integer("patchCentreX", &C::patchCentreX, A::kMin, A::kMax),
    A::integer("patchCentreY", &C::patchCentreY, A::kMin, A::kMax),
    A::integer("patchExtentX", &C::patchExtentX, A::kMin, A::kMax),
    A::integer("patchExtentY", &C::patchExtentY, A::kMin, A::kMax),
    A::integer("sourceExtentX", &C::sourceExtentX, A::kMin, A::kMax),
    A::integer("sourceExtentY", &C::sourceExtentY, A::kMin, A::kMax),
    A::finite("angle", &C::angle),
};

// The offsets x - P for x = 1 .. extent must be 32-bit integers.
void checkOffsets(const PluginIntake<C>& in, int32_t C::* centre, int32_t extent, const C& call) {
    const int64_t low = 1 - static_cast<int64_t>(call.*centre);
    const int64_t high = static_cast<int64_t>(extent) - call.*centre;
    in.require(centre, low >= INT32_MIN && high <= INT32_MAX, "outOfRange",
               "gives patch offsets from %lld to %lld with a patch extent of %d; they must fit 32 bits.",
               static_cast<long long>(low), static_cast<long long>(high), static_cast<int>(extent));
}

// Every rotated source position must be a 32-bit integer.
void checkReach(const PluginIntake<C>& in, int32_t C::* centre, char axis, double low, double high) {
    in.require(centre, !(low < INT32_MIN || high > INT32_MAX), "outOfRange",
               "with the patch centre, extents and angle gives source %c positions from %.17g to %.17g; "
               "they must fit 32 bits.",
               axis, low, high);
}

void run(const PluginIntake<C>& in, C& call) {
    if (patchCells(call) > 0) {
        checkOffsets(in, &C::patchCentreX, call.patchExtentX, call);
        checkOffsets(in, &C::patchCentreY, call.patchExtentY, call);
        const SourceReach reach = rotatedSourceReach(call);
        checkReach(in, &C::sourceCentreX, 'x', reach.lowX, reach.highX);
        checkReach(in, &C::sourceCentreY, 'y', reach.lowY, reach.highY);
    }
    rotateCrop(call);
}

const Plugin<C> kPlugin = plugin("rotate_crop", kArguments, run);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
