#pragma once
// Run-time choice of the instruction set for the exact fast paths.
//
// Every build compiles every file with ONE set of flags (the mex command
// allows no per-file flags), so a plug-in built on x86-64 has only SSE2 as a
// baseline. AVX2 code therefore lives only in functions marked
// KERNELS_TARGET_AVX2, and runs only after activeSimdTarget() said the CPU
// and the OS support it. arm64 builds use NEON, which is baseline there.
//
// A kernel's entry reads activeSimdTarget() once per call and runs every
// step of that call on that target, through the tables of
// core/simd_dispatch.h; the plain transcription is entry 0 of every table.
// docs/fast_paths.md describes the pattern every kernel follows.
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
constexpr int32_t kSimdTargetCount = 4;

// True when this build has code for the target and this CPU can run it
// (Plain always).
bool simdTargetAvailable(SimdTarget target);

// The best target available: AVX2 over SSE2 on x86-64, NEON on arm64, else
// Plain. Detected once per process.
SimdTarget bestSimdTarget();

// The target a kernel entry runs its call on, read once per call: the forced
// one if a test or the benchmark set one, else bestSimdTarget() capped by
// simdTargetCap().
SimdTarget activeSimdTarget();

// The cap on the automatic choice: activeSimdTarget() takes the best target
// available that is no higher than the cap in the order of the enum (so a cap
// of Plain runs the plain loops). No cap (the default) is the highest target.
// The cap is read at every call of activeSimdTarget(), so it may change
// between two calls of a kernel; a forced target ignores it.
SimdTarget simdTargetCap();
void setSimdTargetCap(SimdTarget cap);
void clearSimdTargetCap();

// For tests and the benchmark only (the plug-ins never call it): makes the
// kernels use `target` until cleared. Returns false, changing nothing, when
// the target is not available.
bool forceSimdTarget(SimdTarget target);
void clearForcedSimdTarget();

// The available targets, Plain first, in the order of the enum; returns how
// many were written (at most kSimdTargetCount).
int32_t availableSimdTargets(SimdTarget out[kSimdTargetCount]);

// "plain", "sse2", "avx2" or "neon".
const char* simdTargetName(SimdTarget target);
