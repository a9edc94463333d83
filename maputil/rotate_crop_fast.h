#pragma once
// The fast path of rotate_crop: the same patch, bit for bit, with SIMD lanes
// over neighbouring patch cells (see core/cpu_dispatch.h).
#include "maputil/rotate_crop.h"

// Resamples the whole patch on the active instruction set, under the limits
// of rotateCrop. Returns false, doing nothing, when the plain loop is
// to run: on the plain target, and for patches narrower than one vector or
// sources of 2^31 cells or more (whose offsets the lanes do not hold).
bool resampleRotatedFast(const RotateCropCall& call, double c, double s);
