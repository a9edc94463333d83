/*
 * Finds out which SIMD targets this build and CPU can run, and picks the one to use. The target
 * list macro is expanded into built flags, names and run checks, which are looked up by enumerator
 * value; a higher value counts as better. The CPU is probed once and the result kept, while
 * activeSimdTarget weighs the forced target, then the cap, each time it is called. Those two
 * settings are plain variables without a lock, so changing them must not overlap with reads on
 * other threads.
 */
#include "core/cpu_dispatch.h"

#include <cstring>
#include <string>

#if defined(KERNELS_SIMD_SSE2)
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace {

#if defined(KERNELS_SIMD_AVX2)  // only the AVX2 check reads cpuid

struct CpuidRegisters {
    uint32_t eax, ebx, ecx, edx;
};

CpuidRegisters cpuid(uint32_t leaf, uint32_t subleaf) {
    CpuidRegisters r = {0, 0, 0, 0};
#if defined(_MSC_VER) && !defined(__clang__)
    int regs[4];
    __cpuidex(regs, static_cast<int>(leaf), static_cast<int>(subleaf));
    r.eax = static_cast<uint32_t>(regs[0]);
    r.ebx = static_cast<uint32_t>(regs[1]);
    r.ecx = static_cast<uint32_t>(regs[2]);
    r.edx = static_cast<uint32_t>(regs[3]);
#else
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#endif
    return r;
}

// XCR0: which register states the OS saves on a context switch.
uint64_t extendedControlRegister0() {
#if defined(_MSC_VER) && !defined(__clang__)
    return _xgetbv(0);
#else
    uint32_t lo, hi;
    // xgetbv, spelled as bytes so that no assembler option is needed.
    __asm__ __volatile__(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<uint64_t>(hi) << 32) | lo;
#endif
}

// AVX2 with FMA (the AVX2 target uses both), and the OS saving YMM state.
bool cpuRunsAvx2() {
    // Leaf 0 reports the highest basic leaf, and the AVX2 bit is in leaf 7, so a CPU without that
    // leaf is ruled out first.
    if (cpuid(0, 0).eax < 7) return false;
    const CpuidRegisters leaf1 = cpuid(1, 0);
    const bool osxsave = (leaf1.ecx >> 27) & 1;
    const bool avx = (leaf1.ecx >> 28) & 1;
    const bool fma = (leaf1.ecx >> 12) & 1;
    // Has to come before the XCR0 read: xgetbv raises an invalid-opcode fault when the OS has not
    // enabled OSXSAVE.
    if (!osxsave || !avx || !fma) return false;
    if ((extendedControlRegister0() & 0x6) != 0x6) return false;  // XMM and YMM state
    return (cpuid(7, 0).ebx >> 5) & 1;
}

#endif

#define KERNELS_SIMD_IS_BUILT(data, k, Enumerator, name, built, runs, attribute) (built) != 0,
constexpr bool kBuilt[kSimdTargetCount] = {KERNELS_SIMD_TARGETS(KERNELS_SIMD_IS_BUILT, )};
#undef KERNELS_SIMD_IS_BUILT

#define KERNELS_SIMD_NAME(data, k, Enumerator, name, built, runs, attribute) #name,
constexpr const char* kNames[kSimdTargetCount] = {KERNELS_SIMD_TARGETS(KERNELS_SIMD_NAME, )};
#undef KERNELS_SIMD_NAME

// Which targets this process may run: built, and run by this CPU.
struct Availability {
    bool available[kSimdTargetCount];
    SimdTarget best;
};

Availability detect() {
    Availability a = {};
// available is indexed by k, whereas kBuilt and kNames are filled in list order, so the list must
// run in step with both k and the enumerator values. When built is 0 the run check is not
// evaluated, though it must still compile.
#define KERNELS_SIMD_DETECT(data, k, Enumerator, name, built, runs, attribute) a.available[k] = (built) && (runs);
    KERNELS_SIMD_TARGETS(KERNELS_SIMD_DETECT, )
#undef KERNELS_SIMD_DETECT
    a.best = SimdTarget::Plain;
    for (int32_t t = 0; t < kSimdTargetCount; ++t) {
        // The last hit wins: with targets 0 and 2 available, best ends as 2.
        if (a.available[t]) a.best = static_cast<SimdTarget>(t);
    }
    return a;
}

const Availability& availability() {
    static const Availability a = detect();
    return a;
}

bool inEnum(SimdTarget target) {
    return static_cast<int32_t>(target) >= 0 && static_cast<int32_t>(target) < kSimdTargetCount;
}

// -1: nothing forced. Set only by tests and the benchmark.
int32_t forcedTarget = -1;

// -1: no cap.
int32_t targetCap = -1;

// The best available target no higher than `cap`.
SimdTarget bestUpTo(SimdTarget cap) {
    // Walks down from the cap past unavailable targets: with cap 3 and only 0 and 1 available, 3
    // and 2 fail and 1 is returned. Value 0 is not tested, as Plain is the fallback.
    for (int32_t t = static_cast<int32_t>(cap); t > 0; --t) {
        if (simdTargetAvailable(static_cast<SimdTarget>(t))) return static_cast<SimdTarget>(t);
    }
    return SimdTarget::Plain;
}

}  // namespace

SimdTarget bestSimdTarget() {
    return availability().best;
}

bool simdTargetAvailable(SimdTarget target) {
    return inEnum(target) && availability().available[static_cast<int32_t>(target)];
}

bool simdTargetBuilt(SimdTarget target) {
    return inEnum(target) && kBuilt[static_cast<int32_t>(target)];
}

SimdTarget activeSimdTarget() {
    // A forced target outranks the cap and needs no check here, since forceSimdTarget stores only
    // available ones.
    if (forcedTarget >= 0) return static_cast<SimdTarget>(forcedTarget);
    const SimdTarget best = bestSimdTarget();
    const SimdTarget cap = simdTargetCap();
    if (static_cast<int32_t>(best) <= static_cast<int32_t>(cap)) return best;
    return bestUpTo(cap);
}

SimdTarget simdTargetCap() {
    if (targetCap >= 0) return static_cast<SimdTarget>(targetCap);
    // With no cap set, the highest enumerator stands in, so the comparison in activeSimdTarget
    // lets the best target through.
    return static_cast<SimdTarget>(kSimdTargetCount - 1);
}

void setSimdTargetCap(SimdTarget cap) {
    targetCap = static_cast<int32_t>(cap);
}

void clearSimdTargetCap() {
    targetCap = -1;
}

bool forceSimdTarget(SimdTarget target) {
    if (!simdTargetAvailable(target)) return false;
    forcedTarget = static_cast<int32_t>(target);
    return true;
}

void clearForcedSimdTarget() {
    forcedTarget = -1;
}

int32_t availableSimdTargets(SimdTarget out[kSimdTargetCount]) {
    int32_t count = 0;
    for (int32_t t = 0; t < kSimdTargetCount; ++t) {
        if (simdTargetAvailable(static_cast<SimdTarget>(t))) out[count++] = static_cast<SimdTarget>(t);
    }
    return count;
}

const char* simdTargetName(SimdTarget target) {
    return inEnum(target) ? kNames[static_cast<int32_t>(target)] : "unknown";
}

const char* simdTargetNameList() {
    // Static, so that the pointer returned from c_str stays valid after the call. The list also
    // names targets that were not built.
    static const std::string list = [] {
        std::string joined;
        for (const char* name : kNames) joined += (joined.empty() ? "" : ", ") + std::string(name);
        return joined;
    }();
    return list.c_str();
}

// Exact, case-sensitive match that does not ask whether the target is available; target is left
// untouched when nothing matches.
bool simdTargetNamed(const char* name, SimdTarget* target) {
    for (int32_t t = 0; t < kSimdTargetCount; ++t) {
        if (std::strcmp(name, kNames[t]) == 0) {
            *target = static_cast<SimdTarget>(t);
            return true;
        }
    }
    return false;
}
