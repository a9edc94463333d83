// oriented_energy: checks the arguments, then writes the O energy maps.
#include <cstdint>

#include "filter/oriented_energy.h"
#include "host/argument_table.h"

namespace {

using C = OrientedEnergyCall;
using A = ArgumentsOf<C>;

// Past this the tiles' buffers alone would take gigabytes.
constexpr int64_t kLargestHalfWidth = 1024;

// An extent of 0 is valid: nothing is read or written, so no array is judged.
bool anyOutput(const C& call) {
    return call.extentX > 0 && call.extentY > 0;
}
// The padded image is read as (X + 2h) x (Y + 2h), column-major: only its
// element count matters.
int64_t paddedCells(const C& call) {
    if (!anyOutput(call)) return 0;
    return checkedProduct(call.extentX + 2 * static_cast<int64_t>(call.halfWidth),
                          call.extentY + 2 * static_cast<int64_t>(call.halfWidth));
}
int64_t kernelTaps(const C& call) {
    if (!anyOutput(call)) return 0;
    const int64_t side = 2 * static_cast<int64_t>(call.halfWidth) + 1;
    return checkedProduct(checkedProduct(side, side), checkedProduct(call.orientationCount, call.scaleCount));
}
int64_t mapCells(const C& call) {
    return anyOutput(call) ? checkedProduct(call.extentX, call.extentY) : 0;
}

const Argument<C> kArguments[] = {
    A::integer("extentX", &C::extentX, 0, A::kMax),
    A::integer("extentY", &C::extentY, 0, A::kMax),
    A::integer("halfWidth", &C::halfWidth, 0, kLargestHalfWidth),
    A::integer("orientationCount", &C::orientationCount, 1, A::kMax),
    A::integer("scaleCount", &C::scaleCount, 1, A::kMax),
    A::array("padded", &C::padded, A::countBy(paddedCells)),
    A::array("kernelsReal", &C::kernelsReal, A::countBy(kernelTaps)),
    A::array("kernelsImag", &C::kernelsImag, A::countBy(kernelTaps)),
    A::cells("energyMaps", &C::energyMaps, A::grid(&C::orientationCount).holding(A::countBy(mapCells))),
};

void run(const PluginIntake<C>& in, C& call) {
    call.paddedRows = call.extentX + 2 * static_cast<int64_t>(call.halfWidth);
    if (!orientedEnergy(call)) {
        failCall(in, "outOfMemory", "FFTW could not be given the memory for the transforms of this call.");
    }
}

const Plugin<C> kPlugin = plugin("oriented_energy", kArguments, run);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
