#pragma once
// The table of a kernel step's bodies, one per instruction set, and the call
// through it. A kernel's entry file (see docs/fast_paths.md) compiles its
// fast body for every target (core/simd_each_target.inc), then exports each
// step once:
//
//     KERNELS_EXPORT(poolImage);
//
// which defines the table poolImageBodies: entry t is the step's body for
// SimdTarget t, entry 0 the plain loops plain::poolImage, and every target
// this build has no code for holds the plain body too. The fast bodies are
// simd_<name>::poolImage for each target's name (simd_sse2, simd_avx2, ...)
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

// The plain bodies are the bodies of the target named plain.
namespace plain {}
namespace simd_plain = plain;

// Entry k of a step's table: the target's own body when this build compiles
// it, else the plain body.
#define KERNELS_BODY_IF_BUILT_1(name, function) &simd_##name::function
#define KERNELS_BODY_IF_BUILT_0(name, function) &plain::function
#define KERNELS_BODY_OF_TARGET(function, k, Enumerator, name, built, runs, attribute) \
    KERNELS_SIMD_PASTE(KERNELS_BODY_IF_BUILT_, built)(name, function),

// The bodies of `function`, one per target of core/simd_targets.h, in its order.
#define KERNELS_BODIES(function) KERNELS_SIMD_TARGETS(KERNELS_BODY_OF_TARGET, function)

#define KERNELS_EXPORT(function) \
    static decltype(&plain::function) const function##Bodies[kSimdTargetCount] = {KERNELS_BODIES(function)}

#define KERNELS_EXPORT_TEMPLATE(function)                                        \
    template <class T>                                                           \
    static decltype(&plain::function<T>) const function##Bodies[kSimdTargetCount] = { \
        KERNELS_BODIES(function<T>)}

// The body of the exported step `name` for `target` (a SimdTarget).
#define KERNELS_DISPATCH(name, target) (name##Bodies[static_cast<int32_t>(target)])
#define KERNELS_DISPATCH_TEMPLATE(name, T, target) (name##Bodies<T>[static_cast<int32_t>(target)])
