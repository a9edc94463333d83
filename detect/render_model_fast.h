#pragma once
// The fast path of render_model: the same canvas, bit for bit, with the
// stamps drawn in SIMD lanes along x (see core/cpu_dispatch.h).
#include <cstdint>

#include "detect/render_model.h"
#include "elements/neighbour_table.h"

// renderImage(call, table, image) on the active instruction set. Returns
// false, doing nothing, when the plain loop is to run.
bool renderImageFast(RenderModelCall& call, const NeighbourTable& table, int32_t image);
