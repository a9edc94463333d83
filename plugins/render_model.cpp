// render_model: checks the arguments, gathers the map and stamp tables, runs
// the kernel.
#include <algorithm>
#include <cstdint>

#include "core/round_arg.h"
#include "core/shift_reach.h"
#include "detect/render_model.h"
#include "host/intake.h"

namespace {

enum {
    IN_N, IN_EXTENTS_X, IN_EXTENTS_Y, IN_O, IN_L, IN_S, IN_H, IN_RESPONSES, IN_STAMPS, IN_K, IN_ORIENTATION, IN_EX,
    IN_EY, IN_CANVASES, IN_IMAGE, IN_DISPLACEMENT_X, IN_DISPLACEMENT_Y
};

using arg::kMax;
using arg::kMin;
const Argument kArguments[] = {
    arg::integer("imageCount", 1, kMax),
    arg::array("extentsX", ArrayKind::Double),
    arg::array("extentsY", ArrayKind::Double),
    arg::integer("orientationCount", 1, kMax),
    arg::integer("positionShiftLimit", 0, kMax),
    arg::integer("orientationShiftLimit", 0, valueOf(IN_O)),
    arg::integer("stampHalfSize", 0, kMax),
    arg::cells("responseMaps", ArrayKind::Single),
    arg::cells("stamps", ArrayKind::Double),
    arg::integer("elementCount", 0, kMax),
    arg::integers("elementOrientation", 0, valueOf(IN_O, -1)),
    arg::integers("elementX", kMin, kMax),
    arg::integers("elementY", kMin, kMax),
    arg::cells("canvases", ArrayKind::Single, Access::Written),
    arg::integer("imageNumber", 1, valueOf(IN_N)),
    arg::integer("displacementX", kMin, kMax),
    arg::integer("displacementY", kMin, kMax),
};
const ArgumentTable kTable = argumentTable("render_model", kArguments);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments.
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs);
    RenderModelCall call = {};
    const int32_t N = call.imageCount = integerValue(in, IN_N);
    const int32_t O = call.orientationCount = integerValue(in, IN_O);
    call.orientationShiftLimit = integerValue(in, IN_S);
    const int64_t h = call.stampHalfSize = integerValue(in, IN_H);
    const int32_t K = call.elementCount = integerValue(in, IN_K);
    const int32_t a = call.image = integerValue(in, IN_IMAGE) - 1;
    call.displacementX = integerValue(in, IN_DISPLACEMENT_X);
    call.displacementY = integerValue(in, IN_DISPLACEMENT_Y);
    call.extentsX = arrayOf<const double>(in, IN_EXTENTS_X, N);
    call.extentsY = arrayOf<const double>(in, IN_EXTENTS_Y, N);
    const int32_t X = integerEntry(in, IN_EXTENTS_X, call.extentsX, a, "the extent of the drawn image");
    const int32_t Y = integerEntry(in, IN_EXTENTS_Y, call.extentsY, a, "the extent of the drawn image");
    call.elementOrientation = integerVector(in, IN_ORIENTATION, K);
    call.elementX = integerVector(in, IN_EX, K);
    call.elementY = integerVector(in, IN_EY, K);
    checkShiftedEntries(in, IN_EX, call.elementX, K, IN_DISPLACEMENT_X);
    checkShiftedEntries(in, IN_EY, call.elementY, K, IN_DISPLACEMENT_Y);

    // One search per element, from its displaced position: steps that leave
    // the map from every one of them change nothing (core/shift_reach.h).
    int64_t farthest = 0;
    for (int32_t k = 0; k < K; ++k) {
        const int64_t x = static_cast<int64_t>(roundArg(call.elementX[k])) + call.displacementX;
        const int64_t y = static_cast<int64_t>(roundArg(call.elementY[k])) + call.displacementY;
        farthest = std::max(farthest, farthestLine(x, y, X, Y));
    }
    call.positionShiftLimit = reachableShiftLimit(integerValue(in, IN_L), farthest);
    checkNeighbourhood(in, IN_L, O, call.positionShiftLimit, call.orientationShiftLimit);

    // Gather the tables: only image a's response maps and canvas are read and written.
    const int64_t drawn = (X < 1 || Y < 1) ? 0 : static_cast<int64_t>(X) * Y;
    call.responseMaps = {gatherGrid<const float>(in, IN_RESPONSES, N, O, N, onlyRow(a, drawn)), N};
    call.stamps = gatherGrid<const double>(in, IN_STAMPS, O, 1, O, everyCell(checkedProduct(2 * h + 1, 2 * h + 1)));
    call.canvases = gatherGrid<float>(in, IN_CANVASES, N, 1, N, onlyRow(a, drawn));
    checkSharing(in);

    // Do the job.
    renderModel(call);
}
