// oriented_energy(X, Y, h, O, ns, padded, kernelsReal, kernelsImag, energyMaps)
// Entry adapter: checks the arguments, then writes the O energy maps.
#include <cstdint>

#include "filter/oriented_energy.h"
#include "host/intake.h"

namespace {

enum { IN_X, IN_Y, IN_H, IN_O, IN_NS, IN_PADDED, IN_REAL, IN_IMAG, IN_MAPS };

// Past this the tiles' buffers alone would take gigabytes.
constexpr int64_t kLargestHalfWidth = 1024;

using Record = OrientedEnergyCall;
const Argument kArguments[] = {
    arg::integer("extentX", 0, arg::kMax, RECORD_FIELD(extentX)),
    arg::integer("extentY", 0, arg::kMax, RECORD_FIELD(extentY)),
    arg::integer("halfWidth", 0, kLargestHalfWidth, RECORD_FIELD(halfWidth)),
    arg::integer("orientationCount", 1, arg::kMax, RECORD_FIELD(orientationCount)),
    arg::integer("scaleCount", 1, arg::kMax, RECORD_FIELD(scaleCount)),
    arg::array("padded", arg::kDouble),
    arg::array("kernelsReal", arg::kDouble),
    arg::array("kernelsImag", arg::kDouble),
    arg::cells("energyMaps", arg::kSingle, arg::kWritten),
};
const ArgumentTable kTable = argumentTable("oriented_energy", kArguments);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments. An extent of 0 is valid: nothing is read or written.
    OrientedEnergyCall call = {};
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs, &call);
    const int64_t X = call.extentX, Y = call.extentY, h = call.halfWidth;
    const bool any = X > 0 && Y > 0;
    const int64_t rows = X + 2 * h, cols = Y + 2 * h;
    // The padded image is read as (X + 2h) x (Y + 2h), column-major: only its element count matters.
    call.padded = arrayOf<const double>(in, IN_PADDED, any ? rows * cols : 0);
    call.paddedRows = rows;
    const int64_t taps = checkedProduct(checkedProduct(2 * h + 1, 2 * h + 1),
                                        checkedProduct(call.orientationCount, call.scaleCount));
    call.kernelsReal = arrayOf<const double>(in, IN_REAL, any ? taps : 0);
    call.kernelsImag = arrayOf<const double>(in, IN_IMAG, any ? taps : 0);
    call.energyMaps = gatherGrid<float>(in, IN_MAPS, 1, call.orientationCount, 1, everyCell(any ? X * Y : 0));
    checkSharing(in);

    // Do the job.
    if (!orientedEnergy(call)) {
        failCall(in, "outOfMemory", "FFTW could not be given the memory for the transforms of this call.");
    }
}
