#pragma once
// The instruction sets the kernels dispatch to, each declared once here.
// Everything that names a target is made from these entries: the SimdTarget
// enum and kSimdTargetCount, the names KERNELS_SIMD accepts, which targets
// are available, each step's table of bodies (core/simd_dispatch.h), the
// copies of each fast body (core/simd_each_target.inc), and the lists the
// tests, the benchmark and the build read (tests/CMakeLists.txt reads the
// entries of this file).
//
// Entry k is KERNELS_SIMD_TARGET_k(X, data), which expands to
//     X(data, k, Enumerator, name, built, runs, attribute)
// (data is whatever the caller passes through, such as a step's name):
//   k           its place in the order of dispatch, from 0 up without gaps: a
//               cap at a target admits it and every target before it, and the
//               best available target is the last available one. 0 is the
//               plain loops, whose bodies are plain::step.
//   name        lower case: the value of KERNELS_SIMD that names it, and the
//               namespaces simd_<name> of its bodies and lanes_<name> of its
//               lanes (core/simd_lanes.h, core/simd_lanes_maps.h).
//   built       1 when this build compiles code for it, else 0: its table
//               entries then hold the plain bodies.
//   runs        an expression, true when this CPU runs a built target
//               (evaluated only in core/cpu_dispatch.cpp, once per process).
//   attribute   what marks a function whose body may use its instructions.
// A new instruction set is one more entry (and its place in
// KERNELS_SIMD_TARGETS), its build condition below and its lanes. Each entry
// stays on one line of the form below: tests/CMakeLists.txt reads the names
// from these lines.
//
// Every build compiles every file with ONE set of flags (the mex command
// allows no per-file flags), so a plug-in built on x86-64 has only SSE2 as a
// baseline. AVX2 code therefore lives only in functions marked
// KERNELS_TARGET_AVX2, and runs only after the CPU and the OS said they
// support it. arm64 builds use NEON, which is baseline there.

#if defined(__x86_64__) || defined(_M_X64)
#define KERNELS_SIMD_SSE2 1
// MinGW's GCC does not realign the stack for 32-byte spills (a long-standing
// compiler fault), so AVX2 code could fault there; it keeps SSE2.
#if !(defined(__MINGW32__) && !defined(__clang__))
#define KERNELS_SIMD_AVX2 1
#endif
#elif defined(__aarch64__) || defined(_M_ARM64)
#define KERNELS_SIMD_NEON 1
#endif

#if defined(KERNELS_SIMD_SSE2)
#define KERNELS_BUILDS_SSE2 1
#else
#define KERNELS_BUILDS_SSE2 0
#endif
#if defined(KERNELS_SIMD_AVX2)
#define KERNELS_BUILDS_AVX2 1
#define KERNELS_RUNS_AVX2 cpuRunsAvx2()
#else
#define KERNELS_BUILDS_AVX2 0
#define KERNELS_RUNS_AVX2 false
#endif
#if defined(KERNELS_SIMD_NEON)
#define KERNELS_BUILDS_NEON 1
#else
#define KERNELS_BUILDS_NEON 0
#endif

// Marks a function whose body may contain AVX2 (and FMA) instructions. The
// AVX2 target also takes FMA, which every AVX2 CPU has: a few lanes use a
// fused multiply-add by exactly 1.0 as a plain addition (see
// core/simd_lanes_maps.h); no product is ever fused with a sum (the flags
// keep -ffp-contract=off). MSVC compiles these intrinsics in any function
// without flags.
#if defined(KERNELS_SIMD_AVX2) && (defined(__GNUC__) || defined(__clang__))
#define KERNELS_TARGET_AVX2 __attribute__((target("avx2,fma")))
#else
#define KERNELS_TARGET_AVX2
#endif

#define KERNELS_SIMD_TARGET_0(X, data) X(data, 0, Plain, plain, 1, true, )
#define KERNELS_SIMD_TARGET_1(X, data) X(data, 1, Sse2, sse2, KERNELS_BUILDS_SSE2, true, )
#define KERNELS_SIMD_TARGET_2(X, data) X(data, 2, Avx2, avx2, KERNELS_BUILDS_AVX2, KERNELS_RUNS_AVX2, KERNELS_TARGET_AVX2)
#define KERNELS_SIMD_TARGET_3(X, data) X(data, 3, Neon, neon, KERNELS_BUILDS_NEON, true, )

// Every entry, in order.
#define KERNELS_SIMD_TARGETS(X, data) \
    KERNELS_SIMD_TARGET_0(X, data) KERNELS_SIMD_TARGET_1(X, data) KERNELS_SIMD_TARGET_2(X, data) KERNELS_SIMD_TARGET_3(X, data)

// How many entries there are, as a sum that #if evaluates too.
#define KERNELS_SIMD_COUNT_ONE(data, k, Enumerator, name, built, runs, attribute) +1
#define KERNELS_SIMD_TARGET_COUNT (0 KERNELS_SIMD_TARGETS(KERNELS_SIMD_COUNT_ONE, ))

// Fields of an entry: KERNELS_SIMD_TARGET_k(KERNELS_SIMD_FIELD_NAME, ) is its name.
#define KERNELS_SIMD_FIELD_NAME(data, k, Enumerator, name, built, runs, attribute) name
#define KERNELS_SIMD_FIELD_BUILT(data, k, Enumerator, name, built, runs, attribute) built
#define KERNELS_SIMD_FIELD_ATTRIBUTE(data, k, Enumerator, name, built, runs, attribute) attribute

#define KERNELS_SIMD_PASTE_(a, b) a##b
#define KERNELS_SIMD_PASTE(a, b) KERNELS_SIMD_PASTE_(a, b)
