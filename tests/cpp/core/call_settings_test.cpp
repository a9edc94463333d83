// The parsing of KERNELS_THREADS, OMP_NUM_THREADS and KERNELS_SIMD, and the
// order in which the thread count is chosen.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/call_settings.h"

namespace {

// The whole text must be one positive decimal number that fits int32_t. Blanks around it are
// dropped, yet text of blanks alone is Invalid while empty text is Unset. The long run of nines
// exceeds even 64 bits, so it would expose a parser that wraps before checking the range.
TEST(CallSettings, ThreadCountText) {
    struct Case {
        const char* text;
        SettingStatus status;
        int32_t count;  // when Valid
    };
    const Case cases[] = {
        {nullptr, SettingStatus::Unset, 0},
        {"", SettingStatus::Unset, 0},
        {"1", SettingStatus::Valid, 1},
        {"7", SettingStatus::Valid, 7},
        {" 16\t", SettingStatus::Valid, 16},
        {"007", SettingStatus::Valid, 7},
        {"2147483647", SettingStatus::Valid, 2147483647},
        {"2147483648", SettingStatus::Invalid, 0},
        {"99999999999999999999999", SettingStatus::Invalid, 0},
        {"0", SettingStatus::Invalid, 0},
        {"-1", SettingStatus::Invalid, 0},
        {"+4", SettingStatus::Invalid, 0},
        {"4x", SettingStatus::Invalid, 0},
        {"4 4", SettingStatus::Invalid, 0},
        {"2.5", SettingStatus::Invalid, 0},
        {"four", SettingStatus::Invalid, 0},
        {"   ", SettingStatus::Invalid, 0},
        {"4,2", SettingStatus::Invalid, 0},  // a list is OMP_NUM_THREADS's form only
    };
    for (const Case& c : cases) {
        // No valid count is negative, so -5 shows whether the parser wrote to the output.
        int32_t count = -5;
        EXPECT_EQ(parseThreadCount(c.text, &count), c.status) << (c.text ? c.text : "(unset)");
        if (c.status == SettingStatus::Valid) {
            EXPECT_EQ(count, c.count) << c.text;
        } else {
            EXPECT_EQ(count, -5) << "count changed for " << (c.text ? c.text : "(unset)");
        }
    }
}

// Only the part before the first comma counts, with its blanks dropped. An empty first entry is
// Invalid, unlike wholly empty text, and "0,4" does not move on to the 4.
TEST(CallSettings, OmpThreadCountTakesTheFirstEntry) {
    struct Case {
        const char* text;
        SettingStatus status;
        int32_t count;
    };
    const Case cases[] = {
        {nullptr, SettingStatus::Unset, 0}, {"", SettingStatus::Unset, 0},
        {"6", SettingStatus::Valid, 6},     {"8,2", SettingStatus::Valid, 8},
        {" 3 ,1", SettingStatus::Valid, 3}, {",4", SettingStatus::Invalid, 0},
        {"0,4", SettingStatus::Invalid, 0}, {"abc", SettingStatus::Invalid, 0},
    };
    for (const Case& c : cases) {
        int32_t count = -5;
        EXPECT_EQ(parseOmpThreadCount(c.text, &count), c.status) << (c.text ? c.text : "(unset)");
        if (c.status == SettingStatus::Valid) {
            EXPECT_EQ(count, c.count) << c.text;
        }
    }
}

// The sources are passed in as values, so the outcome does not depend on the environment or
// machine running the test. A host value of 0 means no setting. The two variables differ when
// malformed: a bad KERNELS_THREADS fails even with a host setting of 5, while a bad
// OMP_NUM_THREADS falls through to the 8 CPUs.
TEST(CallSettings, OrderOfTheThreadSources) {
    struct Case {
        const char* kernels;
        int32_t host;
        const char* omp;
        int32_t cpus;
        SettingStatus status;
        int32_t count;
    };
    const Case cases[] = {
        {"3", 5, "6", 8, SettingStatus::Valid, 3},        // KERNELS_THREADS first
        {nullptr, 5, "6", 8, SettingStatus::Valid, 5},    // then the host's setting
        {"", 1, "6", 8, SettingStatus::Valid, 1},         // empty counts as unset
        {nullptr, 0, "6", 8, SettingStatus::Valid, 6},    // then OMP_NUM_THREADS
        {nullptr, 0, "6,2", 8, SettingStatus::Valid, 6},  // (its first level)
        {nullptr, 0, "bad", 8, SettingStatus::Valid, 8},  // an invalid one is ignored
        {nullptr, 0, "0", 8, SettingStatus::Valid, 8},
        {nullptr, 0, nullptr, 8, SettingStatus::Valid, 8},  // then the CPUs
        {nullptr, 0, nullptr, 0, SettingStatus::Valid, 1},  // at least one
        {"0", 5, "6", 8, SettingStatus::Invalid, 0},        // a bad own variable is an error
        {"x", 0, nullptr, 8, SettingStatus::Invalid, 0},
    };
    for (const Case& c : cases) {
        // Initialised by position: the two integers, host setting and CPU count, could be swapped
        // without a compile error.
        const ThreadSources sources = {c.kernels, c.host, c.omp, c.cpus};
        int32_t count = -5;
        const SettingStatus status = chooseThreadCount(sources, &count);
        EXPECT_EQ(status, c.status) << (c.kernels ? c.kernels : "-") << " " << c.host;
        // A failed choice must leave the output at -5, even when a lower source had a usable
        // count.
        EXPECT_EQ(count, c.status == SettingStatus::Valid ? c.count : -5) << (c.kernels ? c.kernels : "-");
    }
}

// Which targets can run depends on the machine, so the expected results follow
// availableSimdTargets and simdTargetAvailable instead of a fixed list.
TEST(CallSettings, SimdNames) {
    SimdTarget available[kSimdTargetCount];
    const int32_t count = availableSimdTargets(available);
    for (int32_t k = 0; k < count; ++k) {
        const std::string name = simdTargetName(available[k]);
        std::string upper = name;
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values other than EOF.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // Case and surrounding blanks must not matter. As known starts out false, the parser has
        // to set it for the check to pass.
        for (const std::string& text : {name, upper, " " + name + " "}) {
            SimdTarget target = SimdTarget::Plain;
            bool known = false;
            EXPECT_EQ(parseSimdTarget(text.c_str(), &target, &known), SettingStatus::Valid) << text;
            EXPECT_EQ(target, available[k]) << text;
            EXPECT_TRUE(known);
        }
    }
    // Invalid together with known lets a caller tell a target this machine cannot run from a
    // misspelt name.
    for (SimdTarget t : kSimdTargets) {
        if (simdTargetAvailable(t)) continue;
        SimdTarget target = SimdTarget::Plain;
        bool known = false;
        EXPECT_EQ(parseSimdTarget(simdTargetName(t), &target, &known), SettingStatus::Invalid) << simdTargetName(t);
        EXPECT_TRUE(known) << "a known name the machine cannot run";
    }
    // Here known starts out true, so the parser must clear it. The texts include a real name with
    // an extra character and one with a blank inside, neither of which may match.
    for (const char* text : {"avx512", "sse", "fast", "plain2", "p lain"}) {
        SimdTarget target = SimdTarget::Plain;
        bool known = true;
        EXPECT_EQ(parseSimdTarget(text, &target, &known), SettingStatus::Invalid) << text;
        EXPECT_FALSE(known) << text;
    }
    // Null and empty text both count as unset, as for the thread variables; only the status is
    // checked.
    SimdTarget target = SimdTarget::Plain;
    bool known = false;
    EXPECT_EQ(parseSimdTarget(nullptr, &target, &known), SettingStatus::Unset);
    EXPECT_EQ(parseSimdTarget("", &target, &known), SettingStatus::Unset);
}

// The stored count is clamped: 0 rises to 1, and 1 << 20 (1048576) drops to kMaxThreads, while 7
// is kept as given. The CPU count varies by machine, so only its lower bound is tested.
TEST(CallSettings, CallThreadCountAndTheCpuCount) {
    EXPECT_GE(processCpuCount(), 1);
    setCallThreadCount(7);
    EXPECT_EQ(callThreadCount(), 7);
    setCallThreadCount(0);
    EXPECT_EQ(callThreadCount(), 1);
    setCallThreadCount(1 << 20);
    EXPECT_EQ(callThreadCount(), kMaxThreads);
    // Leaves a single thread set, so that the large count does not carry over into whatever runs
    // next.
    setCallThreadCount(1);
}

}  // namespace
