/*
 * Settles the thread count and instruction-set ceiling for a call from environment variables, the
 * host and the processor count. Each setting is parsed into a local first, and a bad one ends the
 * call through failCall. An unset KERNELS_SIMD clears the ceiling, so one set by an earlier call
 * does not linger.
 */
#include "host/call_environment.h"

#include "core/call_settings.h"
#include "core/scratch_arena.h"
#include "core/worker_pool.h"

namespace {

#if defined(MATLAB_MEX_FILE)
// MATLAB's maxNumCompThreads, or 0 when it cannot be read. Called on the
// calling thread, like every host function.
int32_t matlabThreadCount() {
    mxArray* result = nullptr;
    // The trapping form returns an error as an object instead of ending the call, so a failed
    // query falls back to 0.
    mxArray* failure = mexCallMATLABWithTrap(1, &result, 0, nullptr, "maxNumCompThreads");
    if (failure != nullptr) {
        mxDestroyArray(failure);
        return 0;
    }
    int32_t count = 0;
    if (result != nullptr) {
        const double value = mxGetScalar(result);
        // The range test comes before the cast because converting an out-of-range double to
        // int32_t is undefined; NaN fails both comparisons and leaves 0.
        if (value >= 1.0 && value <= static_cast<double>(kMaxThreads)) count = static_cast<int32_t>(value);
        mxDestroyArray(result);
    }
    return count;
}
#endif

// The host calls this when the plug-in is cleared (Octave keeps the library
// loaded, so its static objects are not destroyed then): the threads stop
// and the memory kept between calls goes back.
void stopWorkersAtUnload() {
    stopWorkerPool();
    releaseKeptScratch();
}

}  // namespace

void applyCallEnvironment(const Intake& in) {
    char threadsText[64];
    char ompText[64];
    char simdText[64];
    ThreadSources sources;
    sources.kernelsThreads = readEnvironment("KERNELS_THREADS", threadsText, sizeof threadsText);
    sources.hostThreads = 0;
#if defined(MATLAB_MEX_FILE)
    int32_t unused = 0;
    // The interpreter is asked only when KERNELS_THREADS is unset; a set value, good or bad, is
    // settled by chooseThreadCount below.
    if (parseThreadCount(sources.kernelsThreads, &unused) == SettingStatus::Unset) {
        sources.hostThreads = matlabThreadCount();
    }
#endif
    sources.ompNumThreads = readEnvironment("OMP_NUM_THREADS", ompText, sizeof ompText);
    sources.cpus = processCpuCount();
    int32_t threads = 1;
    if (chooseThreadCount(sources, &threads) != SettingStatus::Valid) {
        failCall(in, "badThreads", "the environment variable KERNELS_THREADS must be a positive integer, got '%s'.",
                 sources.kernelsThreads);
    }

    const char* simd = readEnvironment("KERNELS_SIMD", simdText, sizeof simdText);
    SimdTarget target = SimdTarget::Plain;
    bool known = false;
    switch (parseSimdTarget(simd, &target, &known)) {
        case SettingStatus::Unset:
            clearSimdTargetCap();
            break;
        case SettingStatus::Valid:
            setSimdTargetCap(target);
            break;
        case SettingStatus::Invalid:
            if (known) {
                failCall(in, "badSimd",
                         "the environment variable KERNELS_SIMD names '%s', which this build or CPU cannot run "
                         "(best here: %s).",
                         simd, simdTargetName(bestSimdTarget()));
            }
            failCall(in, "badSimd", "the environment variable KERNELS_SIMD must name one of %s, got '%s'.",
                     simdTargetNameList(), simd);
    }
    // Stored only once both variables have passed, so a bad KERNELS_SIMD leaves the previous
    // thread count in place.
    setCallThreadCount(threads);
    mexAtExit(stopWorkersAtUnload);
}
