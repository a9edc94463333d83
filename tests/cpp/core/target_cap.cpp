// With KERNELS_TEST_TARGET set to a target's name (core/simd_targets.h), the
// whole test program is for that target: the kernels' own choice is capped
// there (setSimdTargetCap), so that every test that calls a kernel entry
// without forcing a target runs on it, and the tests that compare a target
// with the plain loops take it as fasttest::targetUnderTest(). When the
// machine cannot run the target, no test runs: the program says so and
// exits with kSkipped, which ctest reports as a skipped test
// (tests/CMakeLists.txt runs test_core once per target).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core/cpu_dispatch.h"

namespace {

constexpr int kSkipped = 77;

class TargetCap : public testing::Environment {
public:
    void SetUp() override {
        const char* name = std::getenv("KERNELS_TEST_TARGET");
        if (name == nullptr || *name == '\0') return;
        SimdTarget target = SimdTarget::Plain;
        if (!simdTargetNamed(name, &target)) {
            std::fprintf(stderr, "KERNELS_TEST_TARGET=%s names no target (targets: %s)\n", name,
                         simdTargetNameList());
            std::exit(2);
        }
        if (!simdTargetAvailable(target)) {
            std::printf("SKIPPED: %s is not available here (%s; best here: %s)\n", name,
                        simdTargetBuilt(target) ? "this CPU cannot run it" : "this build has no code for it",
                        simdTargetName(bestSimdTarget()));
            std::fflush(stdout);
            std::exit(kSkipped);
        }
        setSimdTargetCap(target);
        std::printf("the kernels run on %s\n", simdTargetName(activeSimdTarget()));
    }
    void TearDown() override { clearSimdTargetCap(); }
};

testing::Environment* const targetCap = testing::AddGlobalTestEnvironment(new TargetCap);

}  // namespace
