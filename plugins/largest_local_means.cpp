// largest_local_means: checks the arguments, then filters every image and
// writes its largest local mean energy.
#include <cstdint>

#include "core/round_arg.h"
#include "detect/largest_local_means.h"
#include "host/argument_table.h"

namespace {

using C = LargestLocalMeansCall;
using A = ArgumentsOf<C>;

// Past this the filtering's tiles alone would take gigabytes.
constexpr int64_t kLargestHalfWidth = 1024;

// Both kernel arrays hold one square of side 2h + 1 per orientation and scale: half width 2, 8
// orientations and 3 scales give 25 * 24 = 600 values each.
int64_t kernelTaps(const C& call) {
    const int64_t side = 2 * static_cast<int64_t>(call.halfWidth) + 1;
    return checkedProduct(checkedProduct(side, side), checkedProduct(call.orientationCount, call.scaleCount));
}
constexpr Count<C> kPerImage = A::countOf(&C::imageCount);

// An imageCount of 0 is accepted; the per-image arrays then need no entries and checkImages has
// nothing to loop over.
const Argument<C> kArguments[] = {
    A::integer("orientationCount", &C::orientationCount, 1, A::kMax),
    A::integer("halfWidth", &C::halfWidth, 0, kLargestHalfWidth),
    A::integer("scaleCount", &C::scaleCount, 1, A::kMax),
    A::array("kernelsReal", &C::kernelsReal, A::countBy(kernelTaps)),
    A::array("kernelsImag", &C::kernelsImag, A::countBy(kernelTaps)),
    A::integer("margin", &C::margin, 0, A::kMax),
    A::integer("halfWindow", &C::halfWindow, 0, A::kMax),
    A::integer("imageCount", &C::imageCount, 0, A::kMax),
    A::integers("paddedRows", &C::paddedRows, 1, A::kMax, kPerImage),
    A::integers("paddedColumns", &C::paddedColumns, 1, A::kMax, kPerImage),
    A::cells("paddedImages", &C::paddedImages,
             A::grid(&C::imageCount).byExtents(&C::paddedRows, &C::paddedColumns)),
    A::array("largestMeans", &C::largestMeans, kPerImage),
};

// Each image holds at least one pixel inside its border, and its maps'
// values fit the filtering's 64-bit counts.
void checkImages(const PluginIntake<C>& in, C& call) {
    // Both sides together, so it is taken off each padded extent once.
    const int64_t border = 2 * static_cast<int64_t>(call.halfWidth);
    for (int32_t i = 0; i < call.imageCount; ++i) {
        // For half width 3 the border is 6: 10 padded rows leave m = 4, while 6 leave 0 and are
        // refused.
        const int64_t m = roundArg(call.paddedRows[i]) - border, n = roundArg(call.paddedColumns[i]) - border;
        // A failure is reported under paddedRows whichever extent is too small, so the message
        // gives both. Adding the border back restores the rounded padded sizes.
        in.require(&C::paddedRows, m >= 1 && n >= 1, "outOfRange",
                   "image %d is %lld x %lld padded: it must hold at least one pixel inside the %d pixels of "
                   "border on each side.",
                   i + 1, static_cast<long long>(m + border), static_cast<long long>(n + border), call.halfWidth);
    }
}

void run(const PluginIntake<C>& in, C& call) {
    // The kernel reports failure only through its return value; here it becomes an error of the
    // call.
    if (!largestLocalMeans(call)) {
        failCall(in, "outOfMemory", "FFTW could not be given the memory for the transforms of this call.");
    }
}

// The image check reads entries of paddedRows and paddedColumns, so it is attached after the
// arrays, not after the scalars.
const Plugin<C> kPlugin = plugin("largest_local_means", kArguments, run).afterArrays(checkImages);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
