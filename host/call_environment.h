#pragma once
// The thread count and instruction set of one call, read on the calling
// thread from the environment at every call (core/call_settings.h gives the
// rules), and the pool's clean-up at unload.
#include "host/intake.h"

// Decides the call's thread count and SIMD ceiling and stores them for the
// kernels; raises "<function>:badThreads" or "<function>:badSimd" for a bad
// KERNELS_THREADS or KERNELS_SIMD before anything is written. Registers the
// joining of the worker threads to run when the host unloads the plug-in.
void applyCallEnvironment(const Intake& in);
