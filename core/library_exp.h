#pragma once
// The C library's exp, reached past the wrapper that only sets errno where
// that entry point exists. On x86-64 glibc `exp` is a small function that
// calls the library's own exp (chosen at load for the CPU: FMA or not), then
// tests the result to set errno on overflow and underflow, and returns the
// result it got; `__exp_finite`, kept under its 2.15 version for binaries
// built before glibc 2.31, is that same inner function. So libraryExp(t)
// is std::exp(t), bit for bit, on every input: about a third quicker over
// the saturation's millions of values, where errno is never read.
// Elsewhere (other C libraries, other architectures, where `exp` has no
// such wrapper) it is std::exp itself.
#include <cmath>

#if defined(__GLIBC__) && defined(__x86_64__) && !defined(KERNELS_PLAIN_EXP)
#define KERNELS_LIBRARY_EXP_ENTRY 1
extern "C" double __exp_finite(double);  // NOLINT: the library's own name
__asm__(".symver __exp_finite,__exp_finite@GLIBC_2.15");
#endif

inline double libraryExp(double t) {
#if defined(KERNELS_LIBRARY_EXP_ENTRY)
    return __exp_finite(t);
#else
    return std::exp(t);
#endif
}
