#pragma once
// The fast path of equalize_f32 and equalize_f64: the same tables and maps,
// bit for bit, with SIMD lanes (see core/cpu_dispatch.h). One entry per step
// of equalizeLocalEnergy; each returns false, doing nothing, when the plain
// step is to run.
#include <cstdint>

#include "equalize/equalize_local_energy.h"

// Step 1, the energy table E.
template <class T>
bool buildEnergyTableFast(const EqualizeCall<T>& call);

// Step 2, the summed-area table S.
template <class T>
bool buildSummedAreaTableFast(const EqualizeCall<T>& call);

// Step 4 over the inner rectangle xs <= x < xe, ys <= y < ye (not empty):
// the local means L and their largest G, written to *largest.
template <class T>
bool computeLocalMeansFast(const EqualizeCall<T>& call, int64_t xs, int64_t xe, int64_t ys, int64_t ye, T* largest);

// Step 6, dividing the maps, with G = largest.
template <class T>
bool divideMapsFast(const EqualizeCall<T>& call, T largest);

extern template bool buildEnergyTableFast<float>(const EqualizeCall<float>&);
extern template bool buildEnergyTableFast<double>(const EqualizeCall<double>&);
extern template bool buildSummedAreaTableFast<float>(const EqualizeCall<float>&);
extern template bool buildSummedAreaTableFast<double>(const EqualizeCall<double>&);
extern template bool computeLocalMeansFast<float>(const EqualizeCall<float>&, int64_t, int64_t, int64_t, int64_t,
                                                  float*);
extern template bool computeLocalMeansFast<double>(const EqualizeCall<double>&, int64_t, int64_t, int64_t, int64_t,
                                                   double*);
extern template bool divideMapsFast<float>(const EqualizeCall<float>&, float);
extern template bool divideMapsFast<double>(const EqualizeCall<double>&, double);
