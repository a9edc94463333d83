// With KERNELS_TEST_TARGET set to a target's name (plain, sse2, avx2, neon),
// the whole test program runs with the kernels' own choice of target capped
// there (setSimdTargetCap), so every test that calls a kernel entry without
// forcing a target runs on that target, or the best below it that this
// machine has. ctest runs test_core once per target (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpu_dispatch.h"

namespace {

class TargetCap : public testing::Environment {
public:
    void SetUp() override {
        const char* name = std::getenv("KERNELS_TEST_TARGET");
        if (name == nullptr || *name == '\0') return;
        for (int32_t t = 0; t < kSimdTargetCount; ++t) {
            if (std::strcmp(name, simdTargetName(static_cast<SimdTarget>(t))) == 0) {
                setSimdTargetCap(static_cast<SimdTarget>(t));
                std::printf("kernels capped at %s: the entries run on %s\n", name,
                            simdTargetName(activeSimdTarget()));
                return;
            }
        }
        std::fprintf(stderr, "KERNELS_TEST_TARGET=%s names no target\n", name);
        std::exit(2);
    }
    void TearDown() override { clearSimdTargetCap(); }
};

testing::Environment* const targetCap = testing::AddGlobalTestEnvironment(new TargetCap);

}  // namespace
