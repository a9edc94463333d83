#pragma once
// The fast paths of joint_pursuit: the initial pooling, the selection scan
// and the inhibition with its refresh, bit for bit as the plain loops, with
// SIMD lanes over runs of positions (see core/cpu_dispatch.h). Each returns
// false, doing nothing, when the plain loop is to run.
#include <cstdint>

#include "pursuit/joint_pursuit.h"

// After the scratch tables are allocated and the interior is set: fills the
// pooled maps, winner maps and totals of the interior.
bool poolInteriorFast(JointPursuitCall& call);

// The first largest pooled total in scan order (x, y, then orientation).
// Also false when no total exceeds -1e10.
bool selectElementFast(const JointPursuitCall& call, float& best, int32_t& orientation, int32_t& x, int32_t& y);

// inhibitAndRepool(call, image, orientation, x0, y0).
bool inhibitAndRepoolFast(JointPursuitCall& call, int32_t image, int32_t orientation, int32_t x0, int32_t y0);
