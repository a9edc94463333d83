#pragma once
// Run-time choice of the instruction set for the exact fast paths. The
// targets, their order and the conditions under which a build compiles each
// are declared once, in core/simd_targets.h.
//
// A kernel's entry reads activeSimdTarget() once per call and runs every
// step of that call on that target, through the tables of
// core/simd_dispatch.h; the plain loops are entry 0 of every table.
#include <cstdint>

#include "core/simd_targets.h"

#define KERNELS_SIMD_ENUMERATOR(data, k, Enumerator, name, built, runs, attribute) Enumerator = k,
enum class SimdTarget : int32_t { KERNELS_SIMD_TARGETS(KERNELS_SIMD_ENUMERATOR, ) };
#undef KERNELS_SIMD_ENUMERATOR
constexpr int32_t kSimdTargetCount = KERNELS_SIMD_TARGET_COUNT;

// Every target of the enum, available or not, in its order.
#define KERNELS_SIMD_LISTED(data, k, Enumerator, name, built, runs, attribute) SimdTarget::Enumerator,
constexpr SimdTarget kSimdTargets[kSimdTargetCount] = {KERNELS_SIMD_TARGETS(KERNELS_SIMD_LISTED, )};
#undef KERNELS_SIMD_LISTED

// Entry k is numbered k: the tables of bodies are indexed by the enum.
constexpr bool simdTargetsNumberedInOrder() {
    for (int32_t k = 0; k < kSimdTargetCount; ++k) {
        if (static_cast<int32_t>(kSimdTargets[k]) != k) return false;
    }
    return true;
}
static_assert(simdTargetsNumberedInOrder(), "the entries of core/simd_targets.h are numbered 0, 1, 2, ... in order");

// True when this build has code for the target and this CPU can run it
// (Plain always).
bool simdTargetAvailable(SimdTarget target);

// The best target available: the last available one in the order of the
// enum (AVX2 over SSE2 on x86-64, NEON on arm64, else Plain). Detected once
// per process.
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

// The target's name (plain, sse2, avx2, neon, ...), "unknown" for a value
// outside the enum.
const char* simdTargetName(SimdTarget target);

// Every target's name in the order of the enum, joined by ", ".
const char* simdTargetNameList();

// The target of that name (exact, lower case); false when none has it.
bool simdTargetNamed(const char* name, SimdTarget* target);

// Whether this build compiles code for the target (Plain always), whatever
// the CPU: a target that is built may still not be available.
bool simdTargetBuilt(SimdTarget target);
