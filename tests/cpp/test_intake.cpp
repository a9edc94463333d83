// The intake helper, driven through a probe mexFunction whose body each test
// supplies, in the own host.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <cstdlib>
#include <string>

#include "core/call_settings.h"
#include "core/worker_pool.h"
#include "host/intake.h"
#include "host/own/own_host.h"

namespace {

const char* const kNames[] = {"first", "second", "third", "fourth"};
std::function<void(Intake&)> probe;

}  // namespace

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    Intake in = beginIntake("probe", kNames, 2, nlhs, nrhs, prhs);
    probe(in);
}

namespace {

using ownhost::MexError;

// The identifier of the error the call raises, or "" when it raises none.
std::string errorOf(int nlhs, const std::vector<const mxArray*>& args, std::string* message = nullptr) {
    try {
        ownhost::callMex(nlhs, args);
    } catch (const MexError& e) {
        if (message != nullptr) *message = e.what();
        return e.identifier;
    }
    return "";
}

class IntakeTest : public testing::Test {
protected:
    ownhost::Workspace ws;
    mxArray* d = nullptr;
    void SetUp() override {
        d = ws.scalar(1.0);
        probe = [](Intake&) {};
    }
};

TEST_F(IntakeTest, CountsOfArgumentsAndOutputs) {
    EXPECT_EQ(errorOf(0, {d}), "probe:notEnoughInputs");
    EXPECT_EQ(errorOf(0, {}), "probe:notEnoughInputs");
    EXPECT_EQ(errorOf(1, {d, d}), "probe:tooManyOutputs");
    EXPECT_EQ(errorOf(0, {d, d}), "");
    EXPECT_EQ(errorOf(0, {d, d, d, nullptr}), "");  // extra trailing inputs are ignored
}

TEST_F(IntakeTest, IntegerScalars) {
    struct Case {
        mxArray* value;
        int64_t lo, hi;
        std::string error;
        int32_t expected;
    };
    mxArray* sparse = ws.scalar(2.0);
    sparse->sparse = true;
    mxArray* complexValue = ws.scalar(2.0);
    complexValue->complex = true;
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {ws.scalar(2.5), 0, 10, "", 3},
        {ws.scalar(-2.5), -10, 10, "", -2},
        {ws.scalar(7, mxINT32_CLASS), 0, 10, "", 7},
        {ws.scalar(1, mxLOGICAL_CLASS), 0, 10, "", 1},
        {ws.scalar(3, mxUINT8_CLASS), 0, 10, "", 3},
        {ws.scalar(2147483647.4), 0, INT32_MAX, "", INT32_MAX},
        {ws.scalar(2147483647.5), INT32_MIN, INT32_MAX, "probe:outOfRange", 0},
        {ws.scalar(-2147483648.6), INT32_MIN, INT32_MAX, "probe:outOfRange", 0},
        {ws.scalar(std::nan("")), 0, 10, "probe:outOfRange", 0},
        {ws.scalar(inf), 0, 10, "probe:outOfRange", 0},
        {ws.scalar(-0.6), 0, 10, "probe:outOfRange", 0},
        {ws.scalar(11), 0, 10, "probe:outOfRange", 0},
        {ws.numeric(mxDOUBLE_CLASS, 1, 2), 0, 10, "probe:notScalar", 0},
        {ws.numeric(mxDOUBLE_CLASS, 0, 0), 0, 10, "probe:notScalar", 0},
        {ws.scalar(1, mxCHAR_CLASS), 0, 10, "probe:notScalar", 0},
        {ws.cell(1, 1), 0, 10, "probe:notScalar", 0},
        {sparse, 0, 10, "probe:notScalar", 0},
        {complexValue, 0, 10, "probe:notScalar", 0},
    };
    for (const Case& c : cases) {
        int32_t got = -999;
        probe = [&](Intake& in) { got = integerScalar(in, 1, c.lo, c.hi); };
        std::string message;
        EXPECT_EQ(errorOf(0, {d, c.value}, &message), c.error) << message;
        if (c.error.empty()) {
            EXPECT_EQ(got, c.expected);
        } else {
            EXPECT_NE(message.find("argument 2 (second)"), std::string::npos) << message;
        }
    }
}

TEST_F(IntakeTest, ArraysAndCells) {
    mxArray* singles = ws.numeric(mxSINGLE_CLASS, 2, 3);
    mxArray* cells = ws.cell(2, 2);
    ws.setCell(cells, 0, singles);
    ws.setCell(cells, 1, ws.numeric(mxDOUBLE_CLASS, 2, 3));
    ws.setCell(cells, 3, ws.numeric(mxSINGLE_CLASS, 1, 5));
    struct Case {
        std::function<void(Intake&)> body;
        std::string error;
        std::string mentions;
    };
    const std::vector<Case> cases = {
        {[&](Intake& in) { typedArray(in, 1, ArrayKind::Single, 6); }, "", ""},
        {[&](Intake& in) { typedArray(in, 1, ArrayKind::Single, 7); }, "probe:tooSmall", "argument 2 (second)"},
        {[&](Intake& in) { typedArray(in, 1, ArrayKind::Double, 1); }, "probe:wrongClass", "got single"},
        {[&](Intake& in) { typedArray(in, 1, ArrayKind::FourByte, 6); }, "", ""},
        {[&](Intake& in) { cellArgument(in, 1, 1); }, "probe:wrongClass", "cell array"},
        {[&](Intake& in) { cellArgument(in, 2, 5); }, "probe:tooSmall", "argument 3 (third)"},
        {[&](Intake& in) { cellData(in, 2, cellArgument(in, 2, 4), 0, ArrayKind::Single, 6, Access::Read); }, "", ""},
        {[&](Intake& in) { cellData(in, 2, cellArgument(in, 2, 4), 1, ArrayKind::Single, 6, Access::Read); },
         "probe:wrongClass", "cell 2"},
        {[&](Intake& in) { cellData(in, 2, cellArgument(in, 2, 4), 2, ArrayKind::Single, 1, Access::Read); },
         "probe:missingCell", "cell 3"},
        {[&](Intake& in) { cellData(in, 2, cellArgument(in, 2, 4), 2, ArrayKind::Single, 0, Access::Read); }, "", ""},
        {[&](Intake& in) { cellData(in, 2, cellArgument(in, 2, 4), 3, ArrayKind::Single, 6, Access::Read); },
         "probe:tooSmall", "cell 4"},
        {[&](Intake& in) {
             const double v[] = {1.0, 2.0, std::nan("")};
             checkIntegerEntries(in, 1, v, 3, 0, 5);
         },
         "probe:outOfRange", "entry 3"},
        {[&](Intake& in) {
             const double v[] = {1.0, 5.4, -0.5};
             checkIntegerEntries(in, 1, v, 3, 0, 5);
         },
         "", ""},
    };
    for (const Case& c : cases) {
        probe = c.body;
        std::string message;
        EXPECT_EQ(errorOf(0, {d, singles, cells}, &message), c.error) << message;
        if (!c.mentions.empty()) {
            EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
        }
    }
}

TEST_F(IntakeTest, SharingOfWrittenArrays) {
    mxArray* a = ws.numeric(mxSINGLE_CLASS, 4, 4);
    mxArray* aCopy = ws.sharedCopy(a);
    mxArray* b = ws.numeric(mxSINGLE_CLASS, 4, 4);
    mxArray* empty = ws.numeric(mxSINGLE_CLASS, 0, 0);
    mxArray* emptyCopy = ws.sharedCopy(empty);
    mxArray* repeated = ws.cell(1, 2);  // what repmat makes: one array in two cells
    ws.setCell(repeated, 0, b);
    ws.setCell(repeated, 1, b);
    struct Case {
        const char* what;
        mxArray* first;
        Access firstAccess;
        mxArray* second;
        Access secondAccess;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"distinct arrays", a, Access::Written, b, Access::Read, ""},
        {"written shares with read", a, Access::Written, aCopy, Access::Read, "probe:sharedData"},
        {"read shares with written", aCopy, Access::Read, a, Access::Written, "probe:sharedData"},
        {"two reads may share", a, Access::Read, aCopy, Access::Read, ""},
        {"empty arrays share nothing", empty, Access::Written, emptyCopy, Access::Written, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        probe = [&](Intake& in) {
            reserveBlocks(in, 2);
            typedArray(in, 1, ArrayKind::Single, 0, c.firstAccess);
            typedArray(in, 2, ArrayKind::Single, 0, c.secondAccess);
            checkSharing(in);
        };
        std::string message;
        EXPECT_EQ(errorOf(0, {d, c.first, c.second}, &message), c.error) << message;
        if (!c.error.empty()) {
            EXPECT_NE(message.find("shares its data with"), std::string::npos) << message;
        }
    }
    // One array in two cells of a written cell array.
    probe = [&](Intake& in) {
        const mxArray* cells = cellArgument(in, 1, 2);
        reserveBlocks(in, 2);
        cellData(in, 1, cells, 0, ArrayKind::Single, 1, Access::Written);
        cellData(in, 1, cells, 1, ArrayKind::Single, 1, Access::Written);
        checkSharing(in);
    };
    std::string message;
    EXPECT_EQ(errorOf(0, {d, repeated}, &message), "probe:sharedData");
    EXPECT_NE(message.find("argument 2 (second), cell 2 shares its data with argument 2 (second), cell 1"),
              std::string::npos)
        << message;
}

TEST_F(IntakeTest, SharingSweepFindsOverlapBehindALongerReadBlock) {
    // A read block that spans two later blocks; the written one is the last.
    mxArray* big = ws.numeric(mxSINGLE_CLASS, 100, 1);
    mxArray* inside = ws.sharedCopy(big);
    inside->rows = 10;  // same start, shorter: models a view into the same data
    probe = [&](Intake& in) {
        reserveBlocks(in, 2);
        typedArray(in, 1, ArrayKind::Single, 0, Access::Read);
        typedArray(in, 2, ArrayKind::Single, 0, Access::Written);
        checkSharing(in);
    };
    EXPECT_EQ(errorOf(0, {d, big, inside}), "probe:sharedData");
}

TEST_F(IntakeTest, RegistryIsReleasedAndErrorsLeaveNothingBehind) {
    mxArray* a = ws.numeric(mxSINGLE_CLASS, 4, 4);
    probe = [&](Intake& in) {
        reserveBlocks(in, 1);
        typedArray(in, 1, ArrayKind::Single, 0, Access::Written);
        checkSharing(in);
    };
    const ownhost::CallReport report = ownhost::callMex(0, {d, a});
    EXPECT_EQ(report.blocksAllocated, 1u);
    EXPECT_TRUE(report.leftoverBytes.empty());
    EXPECT_EQ(errorOf(0, {d, ws.scalar(1.0)}), "probe:wrongClass");
    EXPECT_EQ(ownhost::liveBlockCount(), 0u);
}

// Sets (or with null unsets) an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        set(value);
    }
    ~ScopedEnvironment() { set(hadOld_ ? old_.c_str() : nullptr); }

private:
    void set(const char* value) {
#if defined(_WIN32)
        _putenv_s(name_, value == nullptr ? "" : value);
#else
        if (value == nullptr) {
            unsetenv(name_);
        } else {
            setenv(name_, value, 1);
        }
#endif
    }
    const char* name_;
    bool hadOld_ = false;
    std::string old_;
};

TEST_F(IntakeTest, ThreadCountFromTheEnvironmentAtEveryCall) {
    ScopedEnvironment omp("OMP_NUM_THREADS", nullptr);
    {
        ScopedEnvironment threads("KERNELS_THREADS", "7");
        EXPECT_EQ(errorOf(0, {d, d}), "");
        EXPECT_EQ(callThreadCount(), 7);
        ScopedEnvironment other("OMP_NUM_THREADS", "3");
        EXPECT_EQ(errorOf(0, {d, d}), "");
        EXPECT_EQ(callThreadCount(), 7) << "KERNELS_THREADS comes before OMP_NUM_THREADS";
    }
    {
        ScopedEnvironment threads("KERNELS_THREADS", nullptr);
        ScopedEnvironment other("OMP_NUM_THREADS", "3");
        EXPECT_EQ(errorOf(0, {d, d}), "");
        EXPECT_EQ(callThreadCount(), 3);
    }
    {
        ScopedEnvironment threads("KERNELS_THREADS", nullptr);
        EXPECT_EQ(errorOf(0, {d, d}), "");
        EXPECT_EQ(callThreadCount(), std::min(processCpuCount(), kMaxThreads));
    }
}

TEST_F(IntakeTest, BadThreadsAndBadSimdBeforeAnythingIsRead) {
    bool probed = false;
    probe = [&](Intake&) { probed = true; };
    for (const char* value : {"0", "-2", "many", "4.5", "1e3", "99999999999"}) {
        ScopedEnvironment threads("KERNELS_THREADS", value);
        std::string message;
        EXPECT_EQ(errorOf(0, {d, d}, &message), "probe:badThreads") << value;
        EXPECT_NE(message.find("KERNELS_THREADS"), std::string::npos) << message;
        EXPECT_NE(message.find(std::string("'") + value + "'"), std::string::npos) << message;
    }
    for (const char* value : {"avx512", "fast", "sse"}) {
        ScopedEnvironment simd("KERNELS_SIMD", value);
        std::string message;
        EXPECT_EQ(errorOf(0, {d, d}, &message), "probe:badSimd") << value;
        EXPECT_NE(message.find("KERNELS_SIMD"), std::string::npos) << message;
        EXPECT_NE(message.find(value), std::string::npos) << message;
    }
    EXPECT_FALSE(probed) << "an environment error must come before the arguments are read";
    const SimdTarget all[4] = {SimdTarget::Plain, SimdTarget::Sse2, SimdTarget::Avx2, SimdTarget::Neon};
    for (SimdTarget t : all) {
        ScopedEnvironment simd("KERNELS_SIMD", simdTargetName(t));
        if (simdTargetAvailable(t)) {
            EXPECT_EQ(errorOf(0, {d, d}), "") << simdTargetName(t);
            EXPECT_EQ(activeSimdTarget(), t) << "the call runs on the target named";
        } else {
            EXPECT_EQ(errorOf(0, {d, d}), "probe:badSimd") << simdTargetName(t) << " is not available here";
        }
    }
    ScopedEnvironment simd("KERNELS_SIMD", nullptr);
    EXPECT_EQ(errorOf(0, {d, d}), "");
    EXPECT_EQ(activeSimdTarget(), bestSimdTarget()) << "no cap left from an earlier call";
}

TEST_F(IntakeTest, UnloadJoinsTheWorkers) {
    EXPECT_EQ(errorOf(0, {d, d}), "");  // registers the clean-up
    auto body = [](int64_t, int32_t) {};
    runChunks(4, 8, body);
    EXPECT_GE(workerPoolSize(), 1);
    ownhost::clearMex();
    EXPECT_EQ(workerPoolSize(), 0);
    EXPECT_EQ(errorOf(0, {d, d}), "");
    runChunks(4, 8, body);  // and they start again
    EXPECT_GE(workerPoolSize(), 1);
    ownhost::clearMex();
}

}  // namespace
