#pragma once
// Shared by the fast-versus-plain tests: value generators with the awkward
// values (NaN, both zeros, infinities, -1e10, ties), bit comparison, and a
// guard that forces one instruction set for a scope.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/cpu_dispatch.h"

namespace fasttest {

// What a generated map holds.
enum class Values {
    Ties,      // a few small integers, many equal neighbours, both zeros
    Specials,  // mostly ties, plus NaN, +-Inf, -1e10 and values just above it
    Spread,    // continuous values of both signs
    Zeros,     // mostly -0, some +0 and -1: maxima that are zeros of either sign
};

inline float drawValue(std::mt19937& rng, Values kind) {
    std::uniform_int_distribution<int> pick(0, 99);
    const int p = pick(rng);
    if (kind == Values::Spread) {
        std::uniform_real_distribution<float> v(-3.0f, 5.0f);
        return v(rng);
    }
    if (kind == Values::Zeros) return (p < 70) ? -0.0f : (p < 80) ? 0.0f : -1.0f;
    if (kind == Values::Specials) {
        if (p < 6) return std::numeric_limits<float>::quiet_NaN();
        if (p < 8) return std::numeric_limits<float>::infinity();
        if (p < 10) return -std::numeric_limits<float>::infinity();
        if (p < 16) return -1e10f;
        if (p < 18) return std::nextafter(-1e10f, 0.0f);
    }
    if (p < 30) return -0.0f;
    if (p < 45) return 0.0f;
    std::uniform_int_distribution<int> small(-2, 3);
    return static_cast<float>(small(rng));
}

inline std::vector<float> drawMap(std::mt19937& rng, size_t count, Values kind) {
    std::vector<float> m(count);
    for (float& v : m) v = drawValue(rng, kind);
    return m;
}

inline uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
inline uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Index of the first element whose bits differ, or -1.
inline int64_t firstBitDifference(const float* a, const float* b, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        if (bitsOf(a[k]) != bitsOf(b[k])) return static_cast<int64_t>(k);
    }
    return -1;
}

// The target this run of the test program is for. ctest runs test_core once
// per target of core/simd_targets.h with KERNELS_TEST_TARGET naming it
// (target_cap.cpp skips the whole run when the machine cannot run it, and
// caps the kernels there, so that a test that calls a kernel entry without
// forcing a target runs on it too); without the variable, the best target
// of this machine. Every test runs its target-dependent checks on this one
// target only.
inline SimdTarget targetUnderTest() {
    const char* name = std::getenv("KERNELS_TEST_TARGET");
    SimdTarget target = bestSimdTarget();
    if (name != nullptr && *name != '\0' && !simdTargetNamed(name, &target)) ADD_FAILURE() << name << " names no target";
    return target;
}

// For the tests that compare a fast path with the plain loops: the target
// under test, or nothing when it is Plain (the reference itself).
inline std::vector<SimdTarget> fastTargetsUnderTest() {
    const SimdTarget t = targetUnderTest();
    if (t == SimdTarget::Plain) return {};
    return {t};
}

// What activeSimdTarget() picks with nothing forced: the best available
// target no higher than simdTargetCap().
inline SimdTarget cappedChoice() {
    SimdTarget chosen = SimdTarget::Plain;
    for (SimdTarget t : kSimdTargets) {
        if (simdTargetAvailable(t) && static_cast<int32_t>(t) <= static_cast<int32_t>(simdTargetCap())) chosen = t;
    }
    return chosen;
}

// Forces a target while alive.
class ForcedTarget {
public:
    explicit ForcedTarget(SimdTarget t) { ok_ = forceSimdTarget(t); }
    ~ForcedTarget() { clearForcedSimdTarget(); }
    bool ok() const { return ok_; }

private:
    bool ok_;
};

}  // namespace fasttest
