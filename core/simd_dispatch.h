#pragma once
// The table of a kernel step's bodies, one per instruction set, and the call
// through it. A kernel's entry file (see docs/fast_paths.md) compiles its
// fast body for every target (core/simd_each_target.inc), then exports each
// step once:
//
//     KERNELS_EXPORT(poolImage);
//
// which defines the table poolImageBodies: entry t is the step's body for
// SimdTarget t, entry 0 the plain transcription plain::poolImage, and every
// target this build has no code for holds the plain body too. The fast
// bodies are simd_sse2::poolImage, simd_avx2::poolImage, simd_neon::poolImage
// with exactly the plain body's type (a mismatch does not compile). The
// kernel's entry reads the target once, `const SimdTarget target =
// activeSimdTarget();`, and runs every step of that call on it:
//
//     KERNELS_DISPATCH(poolImage, target)(table, call, image, extentX, extentY);
//
// A step that is a function template over one type exports one table per
// type, a variable template: KERNELS_EXPORT_TEMPLATE(divideMaps) defines
// divideMapsBodies<T>, called through KERNELS_DISPATCH_TEMPLATE(divideMaps,
// T, target)(...).
#include <cstdint>

#include "core/cpu_dispatch.h"

#if defined(KERNELS_SIMD_SSE2)
#define KERNELS_BODY_SSE2(function) &simd_sse2::function
#else
#define KERNELS_BODY_SSE2(function) &plain::function
#endif
#if defined(KERNELS_SIMD_AVX2)
#define KERNELS_BODY_AVX2(function) &simd_avx2::function
#else
#define KERNELS_BODY_AVX2(function) &plain::function
#endif
#if defined(KERNELS_SIMD_NEON)
#define KERNELS_BODY_NEON(function) &simd_neon::function
#else
#define KERNELS_BODY_NEON(function) &plain::function
#endif

// The bodies of `function`, in the order of SimdTarget.
static_assert(static_cast<int32_t>(SimdTarget::Plain) == 0 && static_cast<int32_t>(SimdTarget::Sse2) == 1 &&
                  static_cast<int32_t>(SimdTarget::Avx2) == 2 && static_cast<int32_t>(SimdTarget::Neon) == 3 &&
                  kSimdTargetCount == 4,
              "KERNELS_BODIES lists the bodies in the order of SimdTarget");
#define KERNELS_BODIES(function) \
    &plain::function, KERNELS_BODY_SSE2(function), KERNELS_BODY_AVX2(function), KERNELS_BODY_NEON(function)

#define KERNELS_EXPORT(function) \
    static decltype(&plain::function) const function##Bodies[kSimdTargetCount] = {KERNELS_BODIES(function)}

#define KERNELS_EXPORT_TEMPLATE(function)                                        \
    template <class T>                                                           \
    static decltype(&plain::function<T>) const function##Bodies[kSimdTargetCount] = { \
        KERNELS_BODIES(function<T>)}

// The body of the exported step `name` for `target` (a SimdTarget).
#define KERNELS_DISPATCH(name, target) (name##Bodies[static_cast<int32_t>(target)])
#define KERNELS_DISPATCH_TEMPLATE(name, T, target) (name##Bodies<T>[static_cast<int32_t>(target)])
