#pragma once
// Run-time choice of the instruction set for the exact fast paths.
//
// Every build compiles every file with ONE set of flags (the mex command
// allows no per-file flags), so a plug-in built on x86-64 has only SSE2 as a
// baseline. AVX2 code therefore lives only in functions marked
// KERNELS_TARGET_AVX2, and runs only after activeSimdTarget() said the CPU
// and the OS support it. arm64 builds use NEON, which is baseline there.
//
// How a kernel gets a fast path (the pattern every fast path follows):
//  1. The plain path stays untouched: the direct loops, the reference the fast
//     path is tested against and the benchmark's baseline.
//  2. The fast body is written ONCE, in <dir>/<kernel>_simd.inc, against the
//     lane operations of core/simd_lanes.h (Floats, loadFloats, maxStrict,
//     kLanes, ...; more in core/simd_lanes_maps.h). Every function in it is
//     declared `SIMD_FUNCTION static` (helpers `SIMD_FUNCTION static inline`),
//     and it may include core/simd_runs.inc (shared run helpers) but no
//     header: it is pasted into a namespace. No lambdas in a body: a lambda
//     does not inherit the target attribute. It must give every output bit
//     for bit what the plain loop gives: same operations in the same order
//     per output, same rounding, compare and select with the plain path's
//     strict `>` (maxStrict). A last vector that overlaps the one before is
//     fine where repeating an update changes nothing (a strict maximum, a
//     pure recomputation); elsewhere form it first or go lane by lane.
//  3. <dir>/<kernel>_fast.cpp defines KERNELS_SIMD_BODY as the path of that
//     body and includes core/simd_each_target.inc, which compiles one copy
//     of the body per instruction set this build can target, in namespaces
//     simd_sse2, simd_avx2 and simd_neon (the AVX2 copy with SIMD_FUNCTION =
//     KERNELS_TARGET_AVX2, so no AVX2 instruction reaches a function that a
//     CPU without AVX2 can enter). It then offers one entry that switches on
//     activeSimdTarget() over the KERNELS_SIMD_* macros and returns false for
//     SimdTarget::Plain, in which case the kernel runs its plain loop:
//         if (!fooFast(...)) fooPlain(...);
//     That `if` is the kernel's whole dispatch hook.
//  4. Helpers shared with baseline code (headers of the kernels) may be called
//     from the body: they are compiled for the baseline, and inlining them
//     into an AVX2 function is safe. The reverse, an AVX2-marked helper
//     called from baseline code, is what to avoid; keep helpers inside the
//     body so they get SIMD_FUNCTION.
//  5. Tests (tests/cpp/core/fast_*_test.cpp) run the fast entry for every
//     target in availableSimdTargets() via forceSimdTarget and compare with
//     the plain path bit for bit; the benchmark (bench/bench_<kernel>.cpp,
//     one KERNELS_BENCH_WORKLOAD line each) does the same for speed. The
//     qemu stage (scripts/cross_check.sh) runs the tests on a CPU without
//     AVX2 and on arm64, and checks that no AVX instruction sits outside the
//     simd_avx2 / lanes_avx2 namespaces.
#include <cstdint>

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

enum class SimdTarget : int32_t {
    Plain = 0,  // the plain loops
    Sse2 = 1,   // x86-64 baseline
    Avx2 = 2,   // x86-64 with AVX2 and an OS that saves the YMM registers
    Neon = 3,   // arm64
};

// True when this build has code for the target and this CPU can run it
// (Plain always).
bool simdTargetAvailable(SimdTarget target);

// The best target available: AVX2 over SSE2 on x86-64, NEON on arm64, else
// Plain. Detected once per process.
SimdTarget bestSimdTarget();

// The target the kernels use: the forced one if a test or the benchmark set
// one, else bestSimdTarget().
SimdTarget activeSimdTarget();

// For tests and the benchmark only (the plug-ins never call it): makes the
// kernels use `target` until cleared. Returns false, changing nothing, when
// the target is not available.
bool forceSimdTarget(SimdTarget target);
void clearForcedSimdTarget();

// The available targets, Plain first, in the order of the enum; returns how
// many were written (at most 4).
int32_t availableSimdTargets(SimdTarget out[4]);

// "plain", "sse2", "avx2" or "neon".
const char* simdTargetName(SimdTarget target);
