#pragma once
// Conversion of a double argument to a 32-bit integer, half-up:
// floor(v + 0.5) then truncation, so 2.5 becomes 3 and -2.5 becomes -2.
// Host-free: the kernels use it on extents and indices read from vectors.
#include <cmath>
#include <cstdint>

inline int32_t roundArg(double value) {
    return static_cast<int32_t>(std::floor(value + 0.5));
}

// True when roundArg(value) is defined: finite and within 32 bits after rounding.
inline bool roundsInto32Bits(double value) {
    if (!std::isfinite(value)) return false;
    const double rounded = std::floor(value + 0.5);
    return rounded >= -2147483648.0 && rounded <= 2147483647.0;
}
