/*
 * Routes four steps of the equalization to the lanes of the instruction set active at run time.
 * Each entry passes its whole call to the matching function in that target's namespace and returns
 * true; a target without a case here gives false, which tells the caller that the step is still to
 * be done.
 */
#include "equalize/equalize_local_energy_fast.h"

#include "core/cpu_dispatch.h"
#include "core/simd_lanes_maps.h"

#define KERNELS_SIMD_BODY "equalize/equalize_local_energy_simd.inc"
#include "core/simd_each_target.inc"

// Each entry runs its step on the active instruction set, or returns false
// on the plain target.
#if defined(KERNELS_SIMD_AVX2)
#define EQUALIZE_CASE_AVX2(call_in_namespace) \
    case SimdTarget::Avx2:                    \
        simd_avx2::call_in_namespace;         \
        return true;
#else
// Empty when the build lacks this target, so the switch never names a namespace that does not
// exist; the target would then reach the default and return false.
#define EQUALIZE_CASE_AVX2(call_in_namespace)
#endif
#if defined(KERNELS_SIMD_SSE2)
#define EQUALIZE_CASE_SSE2(call_in_namespace) \
    case SimdTarget::Sse2:                    \
        simd_sse2::call_in_namespace;         \
        return true;
#else
#define EQUALIZE_CASE_SSE2(call_in_namespace)
#endif
#if defined(KERNELS_SIMD_NEON)
#define EQUALIZE_CASE_NEON(call_in_namespace) \
    case SimdTarget::Neon:                    \
        simd_neon::call_in_namespace;         \
        return true;
#else
#define EQUALIZE_CASE_NEON(call_in_namespace)
#endif
// Every path through the switch returns, so an entry needs no statement after it. The commas of a
// step's argument list sit inside its parentheses, so the whole call passes as one macro argument.
#define EQUALIZE_DISPATCH(call_in_namespace)  \
    switch (activeSimdTarget()) {             \
        EQUALIZE_CASE_AVX2(call_in_namespace) \
        EQUALIZE_CASE_SSE2(call_in_namespace) \
        EQUALIZE_CASE_NEON(call_in_namespace) \
        default:                              \
            return false;                     \
    }

template <class T>
bool buildEnergyTableFast(const EqualizeCall<T>& call) {
    EQUALIZE_DISPATCH(energyBlocks(call))
}

template <class T>
bool buildSummedAreaTableFast(const EqualizeCall<T>& call) {
    EQUALIZE_DISPATCH(summedAreaSkewed(call))
}

// The result goes out through largest because the return value only says whether the step ran;
// after false, *largest must not be read.
template <class T>
bool computeLocalMeansFast(const EqualizeCall<T>& call, int64_t xs, int64_t xe, int64_t ys, int64_t ye, T* largest) {
    EQUALIZE_DISPATCH(localMeanRuns(call, xs, xe, ys, ye, largest))
}

template <class T>
bool divideMapsFast(const EqualizeCall<T>& call, T largest) {
    EQUALIZE_DISPATCH(divideBlocks(call, largest))
}

// The templates are defined only in this source, so the float and double versions that the header
// declares extern must be instantiated here.
template bool buildEnergyTableFast<float>(const EqualizeCall<float>&);
template bool buildEnergyTableFast<double>(const EqualizeCall<double>&);
template bool buildSummedAreaTableFast<float>(const EqualizeCall<float>&);
template bool buildSummedAreaTableFast<double>(const EqualizeCall<double>&);
template bool computeLocalMeansFast<float>(const EqualizeCall<float>&, int64_t, int64_t, int64_t, int64_t, float*);
template bool computeLocalMeansFast<double>(const EqualizeCall<double>&, int64_t, int64_t, int64_t, int64_t, double*);
template bool divideMapsFast<float>(const EqualizeCall<float>&, float);
template bool divideMapsFast<double>(const EqualizeCall<double>&, double);
