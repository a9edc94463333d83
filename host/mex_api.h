#pragma once
// The one place that includes a host header: the real MEX API (Octave's or
// MATLAB's mex.h) for the plug-ins, or the project's own small host for the
// C++ tests and fuzzers (KERNELS_OWN_HOST).
#if defined(KERNELS_OWN_HOST)
#include "host/own/own_host.h"
#else
#include "mex.h"
#endif
