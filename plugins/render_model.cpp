// render_model: checks the arguments, gathers the map and stamp tables, runs
// the kernel.
#include <algorithm>
#include <cstdint>

#include "core/round_arg.h"
#include "core/shift_reach.h"
#include "detect/render_model.h"
#include "host/argument_table.h"

namespace {

// The image is given 1-based; the kernel takes it 0-based in `image`.
struct Record : RenderModelCall {
    int32_t imageNumber;
};

using C = Record;
using A = ArgumentsOf<C>;

// Only image a's response maps and canvas are read and written, each of
// X * Y elements (extentX and extentY, set once the extents are read).
CellNeed drawnImage(const C& call) {
    const int64_t drawn = (call.extentX < 1 || call.extentY < 1) ? 0 : static_cast<int64_t>(call.extentX) * call.extentY;
    return onlyRow(call.image, drawn);
}
CellNeed everyStamp(const C& call) {
    const int64_t side = 2 * static_cast<int64_t>(call.stampHalfSize) + 1;
    return everyCell(checkedProduct(side, side));
}

constexpr Count<C> kPerElement = A::countOf(&C::elementCount);
const Argument<C> kArguments[] = {
    A::integer("imageCount", &C::imageCount, 1, A::kMax),
    // Only entry a of the extents is read (see checkDrawnImage).
    A::array("extentsX", &C::extentsX, A::countOf(&C::imageCount)),
    A::array("extentsY", &C::extentsY, A::countOf(&C::imageCount)),
    A::integer("orientationCount", &C::orientationCount, 1, A::kMax),
    A::integer("positionShiftLimit", &C::positionShiftLimit, 0, A::kMax),
    A::integer("orientationShiftLimit", &C::orientationShiftLimit, 0, A::valueOf(&C::orientationCount)),
    A::integer("stampHalfSize", &C::stampHalfSize, 0, A::kMax),
    A::cells("responseMaps", &C::responseMaps, A::grid(&C::imageCount, &C::orientationCount).needing(drawnImage)),
    A::cells("stamps", &C::stamps, A::grid(&C::orientationCount).needing(everyStamp)),
    A::integer("elementCount", &C::elementCount, 0, A::kMax),
    A::integers("elementOrientation", &C::elementOrientation, 0, A::valueOf(&C::orientationCount, -1), kPerElement),
    A::integers("elementX", &C::elementX, A::kMin, A::kMax, kPerElement),
    A::integers("elementY", &C::elementY, A::kMin, A::kMax, kPerElement),
    A::cells("canvases", &C::canvases, A::grid(&C::imageCount).needing(drawnImage)),
    A::integer("imageNumber", &C::imageNumber, 1, A::valueOf(&C::imageCount)),
    A::integer("displacementX", &C::displacementX, A::kMin, A::kMax),
    A::integer("displacementY", &C::displacementY, A::kMin, A::kMax),
};

void takeTheImage(const PluginIntake<C>&, C& call) {
    call.image = call.imageNumber - 1;
}

// The drawn image's extents, the displaced elements, and the limit: one
// search per element, from its displaced position; steps that leave the map
// from every one of them change nothing (core/shift_reach.h).
void checkDrawnImage(const PluginIntake<C>& in, C& call) {
    const int32_t a = call.image, K = call.elementCount;
    const int32_t X = call.extentX = integerEntry(in, in.argument(&C::extentsX), call.extentsX, a,
                                                  "the extent of the drawn image");
    const int32_t Y = call.extentY = integerEntry(in, in.argument(&C::extentsY), call.extentsY, a,
                                                  "the extent of the drawn image");
    checkShiftedEntries(in, in.argument(&C::elementX), call.elementX, K, in.argument(&C::displacementX));
    checkShiftedEntries(in, in.argument(&C::elementY), call.elementY, K, in.argument(&C::displacementY));
    int64_t farthest = 0;
    for (int32_t k = 0; k < K; ++k) {
        const int64_t x = static_cast<int64_t>(roundArg(call.elementX[k])) + call.displacementX;
        const int64_t y = static_cast<int64_t>(roundArg(call.elementY[k])) + call.displacementY;
        farthest = std::max(farthest, farthestLine(x, y, X, Y));
    }
    call.positionShiftLimit = reachableShiftLimit(call.positionShiftLimit, farthest);
    checkNeighbourhood(in, in.argument(&C::positionShiftLimit), call.orientationCount, call.positionShiftLimit,
                       call.orientationShiftLimit);
}

void run(const PluginIntake<C>&, C& call) {
    renderModel(call);
}

const Plugin<C> kPlugin =
    plugin("render_model", kArguments, run).afterScalars(takeTheImage).afterArrays(checkDrawnImage);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
