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
using Record = RenderModelCall;
const Argument kArguments[] = {
    arg::integer("imageCount", 1, kMax, RECORD_FIELD(imageCount)),
    arg::array("extentsX", arg::kDouble, arg::kRead, countOf(IN_N), RECORD_FIELD(extentsX)),
    arg::array("extentsY", arg::kDouble, arg::kRead, countOf(IN_N), RECORD_FIELD(extentsY)),
    arg::integer("orientationCount", 1, kMax, RECORD_FIELD(orientationCount)),
    arg::integer("positionShiftLimit", 0, kMax, RECORD_FIELD(positionShiftLimit)),
    arg::integer("orientationShiftLimit", 0, valueOf(IN_O), RECORD_FIELD(orientationShiftLimit)),
    arg::integer("stampHalfSize", 0, kMax, RECORD_FIELD(stampHalfSize)),
    arg::cells("responseMaps", arg::kSingle),
    arg::cells("stamps", arg::kDouble),
    arg::integer("elementCount", 0, kMax, RECORD_FIELD(elementCount)),
    arg::integers("elementOrientation", 0, valueOf(IN_O, -1), countOf(IN_K), RECORD_FIELD(elementOrientation)),
    arg::integers("elementX", kMin, kMax, countOf(IN_K), RECORD_FIELD(elementX)),
    arg::integers("elementY", kMin, kMax, countOf(IN_K), RECORD_FIELD(elementY)),
    arg::cells("canvases", arg::kSingle, arg::kWritten),
    arg::integer("imageNumber", 1, valueOf(IN_N)),
    arg::integer("displacementX", kMin, kMax, RECORD_FIELD(displacementX)),
    arg::integer("displacementY", kMin, kMax, RECORD_FIELD(displacementY)),
};
const ArgumentTable kTable = argumentTable("render_model", kArguments);

}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments.
    RenderModelCall call = {};
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs, &call);
    const int32_t N = call.imageCount, O = call.orientationCount, K = call.elementCount;
    const int64_t h = call.stampHalfSize;
    const int32_t a = call.image = integerValue(in, IN_IMAGE) - 1;
    gatherArrays(in, &call);
    const int32_t X = integerEntry(in, IN_EXTENTS_X, call.extentsX, a, "the extent of the drawn image");
    const int32_t Y = integerEntry(in, IN_EXTENTS_Y, call.extentsY, a, "the extent of the drawn image");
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
    call.positionShiftLimit = reachableShiftLimit(call.positionShiftLimit, farthest);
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
