#pragma once
// Sums, differences and products whose NaN is fixed by the data. Where both
// operands of one operation are NaN, the instruction returns one of them:
// x86 and arm64 the first operand's (made quiet), but for + and * C++ lets the
// compiler put either operand first, and it does so differently in a plain
// loop and in vector lanes; an FMA's choice follows its own operand rules.
// These give the first operand's NaN wherever it is NaN, whatever order the
// compiler picks: the second operand is replaced by +0 there, so only one NaN
// meets the operation (NaN + 0, NaN - 0 and NaN * 0 are that NaN, made quiet).
// Every value that is not NaN is the one operation's, rounding and signed
// zeros included. The fast paths do the same with zeroWhereNaN of
// core/simd_lanes_maps.h.

// b, or +0 where a is NaN.
inline double unlessNaN(double b, double a) { return (a != a) ? 0.0 : b; }

inline double sumFirstNaN(double a, double b) { return a + unlessNaN(b, a); }
inline double differenceFirstNaN(double a, double b) { return a - unlessNaN(b, a); }
inline double productFirstNaN(double a, double b) { return a * unlessNaN(b, a); }
