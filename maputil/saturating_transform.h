#pragma once
// The saturating transform s * (2 / (1 + exp(-2v / s)) - 1), which is
// s * tanh(v / s): odd, linear near 0, saturating at +-s. Every operation is
// in double precision and in exactly this order, so that saturate (single
// maps, widened and rounded back) and bin_tally (double maps) agree with
// each other and with any reference that follows the same order.
//
// Where exp overflows (t above about 709.78) e is +Inf, q is 0 and the result
// is -s; where it underflows to 0 the result is s; NaN stays NaN; 0 and -0
// both give +0. The last product may meet two NaNs (a NaN value and a NaN
// level, outside the caller's limits): the value's, the first operand's,
// comes out, whichever order the compiler gives the product
// (core/nan_operand.h).
#include <cmath>

#include "core/nan_operand.h"

inline double saturatingTransform(double value, double level) {
    const double t = (value * -2.0) / level;
    const double e = std::exp(t);
    const double q = 2.0 / (e + 1.0);
    return productFirstNaN(q - 1.0, level);
}
