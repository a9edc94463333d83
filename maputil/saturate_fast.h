#pragma once
// The fast path of saturate: the same maps, bit for bit, one map at a time
// with SIMD lanes (see core/cpu_dispatch.h).
#include <cstdint>

#include "maputil/saturate.h"

// saturateImage on the active instruction set. Returns false, doing nothing,
// when the plain loop is to run.
bool saturateImageFast(const SaturateCall& call, int32_t image, int32_t extentX, int32_t extentY);
