#pragma once
// What one call runs on: how many threads and which instruction set. The
// adapter's intake decides both on the calling thread at the start of every
// call (host/call_environment.cpp) from the environment, and the kernels read
// them while they compute; a call never sees the previous call's choice.
//
// The thread count, in this order of precedence:
//   1. KERNELS_THREADS, a positive integer, when set (and not empty); any
//      other value is an error of the call (<name>:badThreads);
//   2. under MATLAB, maxNumCompThreads (parallel-pool workers set it to 1);
//   3. OMP_NUM_THREADS when set to a positive integer (its first entry when
//      it is a list such as "8,2"); a value that is not one is ignored, since
//      the variable belongs to other libraries, and the next rule decides;
//   4. the CPUs in the process's affinity mask.
// At most kMaxThreads threads run a call, whatever the count says.
//
// The instruction set: KERNELS_SIMD = the name of a target of
// core/simd_targets.h (plain, sse2, avx2, neon; any case) caps the dispatch
// at that target; unset or empty, the best target the CPU
// runs. A name that is unknown, or a target this build or CPU cannot run, is
// an error of the call (<name>:badSimd).
#include <cstddef>
#include <cstdint>

#include "core/cpu_dispatch.h"

constexpr int32_t kMaxThreads = 256;

enum class SettingStatus {
    Unset,    // the variable is not set, or set to the empty string
    Valid,    // the value was read
    Invalid,  // set to something that is not a valid value
};

// KERNELS_THREADS (or one entry of OMP_NUM_THREADS): decimal digits that
// form an integer in 1 .. INT32_MAX, blanks allowed around them. text may be
// null (unset).
SettingStatus parseThreadCount(const char* text, int32_t* count);

// OMP_NUM_THREADS: its first comma-separated entry, as parseThreadCount.
SettingStatus parseOmpThreadCount(const char* text, int32_t* count);

// KERNELS_SIMD: one of the target names (simdTargetName), any case, blanks
// allowed around it. Valid only for an available target; a known name whose
// target is not available is Invalid with *known = true.
SettingStatus parseSimdTarget(const char* text, SimdTarget* target, bool* known);

// The CPUs this process may run on (affinity mask), at least 1.
int32_t processCpuCount();

// The thread count by the order above. hostThreads is the interpreter's own
// setting (MATLAB's maxNumCompThreads), 0 when there is none. Returns Invalid
// (count untouched) only for a KERNELS_THREADS that is set and not valid.
struct ThreadSources {
    const char* kernelsThreads;  // KERNELS_THREADS, or null
    int32_t hostThreads;         // > 0, or 0 for none
    const char* ompNumThreads;   // OMP_NUM_THREADS, or null
    int32_t cpus;                // processCpuCount()
};
SettingStatus chooseThreadCount(const ThreadSources& sources, int32_t* count);

// Copies the environment variable into buffer (NUL-terminated) and returns
// buffer, or returns null when it is not set. A value longer than the buffer
// is cut, which still reads as invalid where a number is expected. On
// Windows this reads the process environment block, which MATLAB's and
// Octave's setenv change.
const char* readEnvironment(const char* name, char* buffer, size_t size);

// The current call's thread count: set by the intake, read by the kernels
// (core/worker_pool.h). Before any call sets it: 1. The SIMD ceiling is the
// dispatch's cap (setSimdTargetCap in core/cpu_dispatch.h).
void setCallThreadCount(int32_t count);  // clamped to 1 .. kMaxThreads
int32_t callThreadCount();
