/*
 * Clears one canvas, then for each element searches the responses around its displaced position
 * and draws the stamp of the winning move. The search reads no canvas, so earlier stamps do not
 * influence later fits.
 */
#include "detect/render_model.h"

#include <cmath>

#include "core/round_arg.h"
#include "elements/draw_stamp.h"
#include "elements/local_max_search.h"
#include "elements/neighbour_table.h"

void plain::renderImage(RenderModelCall& call, const NeighbourTable& table, int32_t image) {
    const int32_t X = call.extentX;
    const int32_t Y = call.extentY;
    float* canvas = call.canvases[image];

    // Both extents are tested, since two negative ones would give a positive cell count: -2 * -3 =
    // 6.
    if (X >= 1 && Y >= 1) {
        const int64_t cells = static_cast<int64_t>(X) * Y;
        for (int64_t cell = 0; cell < cells; ++cell) canvas[cell] = 0.0f;
    }

    const StampSet stamps = {call.stamps, call.stampHalfSize};
    for (int32_t k = 0; k < call.elementCount; ++k) {
        const int32_t o = roundArg(call.elementOrientation[k]);
        const int32_t ex = roundArg(call.elementX[k]);
        const int32_t ey = roundArg(call.elementY[k]);
        // A 32-bit sum that relies on the limit stated in the header.
        const int32_t cx = ex + call.displacementX;
        const int32_t cy = ey + call.displacementY;
        const SearchResult best = localMaxSearch(table, call.responseMaps, X, Y, image, o, cx, cy);
        const double intensity = std::sqrt(static_cast<double>(best.value));
        // Indexes the table's entries for orientation o, giving the move's orientation and shift
        // together.
        const int32_t w = best.winner;
        // The winner lies inside the map, or is entry 0 (no move): neither sum can wrap.
        drawStamp(canvas, X, Y, stamps, table.shiftedOrientation[o][w], cx + table.deltaX[o][w],
                  cy + table.deltaY[o][w], intensity);
    }
}
