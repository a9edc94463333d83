#pragma once
// Inhibition of one image's responses around an element placed in it, and
// the refresh of the pooled values that the inhibition removed.
#include <cstdint>

#include "pursuit/joint_pursuit.h"

// Image i, element orientation a, element position (x0, y0), any integers,
// on `target`. Phase 1 multiplies the responses of every orientation b within
// 2h of the element by overlap mask (a, b), each product formed in double and
// rounded once to single. Phase 2 visits the interior positions within
// 2h + L of the element and searches again every one whose winning response
// lay under a mask factor of exactly 0, correcting its pooled total by the
// change.
void inhibitAndRepool(JointPursuitCall& call, SimdTarget target, int32_t image, int32_t orientation, int32_t x0,
                      int32_t y0);

namespace plain {
// The step inhibitAndRepool dispatches (core/simd_dispatch.h), as the plain
// loops.
void inhibitAndRepool(JointPursuitCall& call, int32_t image, int32_t orientation, int32_t x0, int32_t y0);
}  // namespace plain
