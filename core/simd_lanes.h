#pragma once
// Lane operations of the fast paths, one namespace per instruction set, all
// with the same names, so that one body (see docs/fast_paths.md) compiles
// for each. Every operation gives in each lane exactly what the plain loops'
// scalar code gives:
//   maxStrict(c, b)       (c > b) ? c : b, so NaN and an equal value (+0 after
//                         -0 or the reverse) never replace b
//   greater(a, b)         the mask of a > b (false on NaN)
//   addFloats(a, b)       a + b in single precision
//   subtractFloats(a, b)  a - b in single precision
//   scaleWidened(r, f)    (float)((double)r * f[k]): widen, multiply in
//                         double, round once to single
//   productRounded(s, v)  (float)(s * v[k]) for a double s and doubles v
//   equalLanes(a, b)      bit k set when lane k of a == b (ordered, so
//                         +0 == -0 and NaN equals nothing)
//   laneSpan(first, last) the mask of the lanes k with first <= k <= last
//   maskFromBits(bits)    the mask of the lanes k whose bit k is set
//   zeroDoubles(p)        bit k set when p[k] == 0.0 (either sign), k < kLanes
//   prefetchLine(p)       a hint to bring p's cache line in; no effect on results
//   prefetchLineOuter(p)  the same into the outer caches only (a line needed
//                         later, which should not evict the innermost's)
// Loads and stores are unaligned. The AVX2 functions carry
// KERNELS_TARGET_AVX2 and are only called from functions that carry it too.
#include <cstdint>

#include "core/cpu_dispatch.h"

#if defined(KERNELS_SIMD_SSE2)
#include <emmintrin.h>
#endif
#if defined(KERNELS_SIMD_AVX2)
#include <immintrin.h>
#endif
#if defined(KERNELS_SIMD_NEON)
#include <arm_neon.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif
#endif

#if defined(KERNELS_SIMD_SSE2)
namespace lanes_sse2 {

constexpr int32_t kLanes = 4;
using Floats = __m128;
using Ints = __m128i;
using Mask = __m128;

static inline Floats loadFloats(const float* p) { return _mm_loadu_ps(p); }
static inline void storeFloats(float* p, Floats v) { _mm_storeu_ps(p, v); }
static inline Floats broadcastFloats(float v) { return _mm_set1_ps(v); }
static inline Ints loadInts(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
static inline void storeInts(int32_t* p, Ints v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
static inline Ints broadcastInts(int32_t v) { return _mm_set1_epi32(v); }

// maxps returns its second operand unless the first is greater.
static inline Floats maxStrict(Floats candidate, Floats best) { return _mm_max_ps(candidate, best); }
static inline Mask greater(Floats a, Floats b) { return _mm_cmpgt_ps(a, b); }
static inline Floats selectFloats(Mask m, Floats yes, Floats no) {
    return _mm_or_ps(_mm_and_ps(m, yes), _mm_andnot_ps(m, no));
}
static inline Ints selectInts(Mask m, Ints yes, Ints no) {
    const __m128i mi = _mm_castps_si128(m);
    return _mm_or_si128(_mm_and_si128(mi, yes), _mm_andnot_si128(mi, no));
}
static inline bool anyLane(Mask m) { return _mm_movemask_ps(m) != 0; }
static inline Floats addFloats(Floats a, Floats b) { return _mm_add_ps(a, b); }
static inline Floats subtractFloats(Floats a, Floats b) { return _mm_sub_ps(a, b); }
static inline int32_t equalLanes(Floats a, Floats b) { return _mm_movemask_ps(_mm_cmpeq_ps(a, b)); }
static inline Mask maskFromBits(int32_t bits) {
    const __m128i b = _mm_setr_epi32(1, 2, 4, 8);
    return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(bits), b), b));
}
static inline Mask laneSpan(int32_t first, int32_t last) {
    const __m128i k = _mm_setr_epi32(0, 1, 2, 3);
    return _mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(k, _mm_set1_epi32(first - 1)),
                                          _mm_cmpgt_epi32(_mm_set1_epi32(last + 1), k)));
}

static inline Floats scaleWidened(Floats r, const double* f) {
    const __m128d lo = _mm_mul_pd(_mm_cvtps_pd(r), _mm_loadu_pd(f));
    const __m128d hi = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(r, r)), _mm_loadu_pd(f + 2));
    return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}
static inline Floats productRounded(double s, const double* v) {
    const __m128d sv = _mm_set1_pd(s);
    const __m128d lo = _mm_mul_pd(sv, _mm_loadu_pd(v));
    const __m128d hi = _mm_mul_pd(sv, _mm_loadu_pd(v + 2));
    return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}
static inline int32_t zeroDoubles(const double* p) {
    const __m128d z = _mm_setzero_pd();
    return _mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(p), z)) | (_mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(p + 2), z)) << 2);
}
static inline void prefetchLine(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0); }
static inline void prefetchLineOuter(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T1); }
static inline void finishLanes() {}

}  // namespace lanes_sse2
#endif

#if defined(KERNELS_SIMD_AVX2)
namespace lanes_avx2 {

#define KERNELS_LANE KERNELS_TARGET_AVX2 static inline

constexpr int32_t kLanes = 8;
using Floats = __m256;
using Ints = __m256i;
using Mask = __m256;

KERNELS_LANE Floats loadFloats(const float* p) { return _mm256_loadu_ps(p); }
KERNELS_LANE void storeFloats(float* p, Floats v) { _mm256_storeu_ps(p, v); }
KERNELS_LANE Floats broadcastFloats(float v) { return _mm256_set1_ps(v); }
KERNELS_LANE Ints loadInts(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
KERNELS_LANE void storeInts(int32_t* p, Ints v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
KERNELS_LANE Ints broadcastInts(int32_t v) { return _mm256_set1_epi32(v); }

KERNELS_LANE Floats maxStrict(Floats candidate, Floats best) { return _mm256_max_ps(candidate, best); }
KERNELS_LANE Mask greater(Floats a, Floats b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
KERNELS_LANE Floats selectFloats(Mask m, Floats yes, Floats no) { return _mm256_blendv_ps(no, yes, m); }
KERNELS_LANE Ints selectInts(Mask m, Ints yes, Ints no) {
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(no), _mm256_castsi256_ps(yes), m));
}
KERNELS_LANE bool anyLane(Mask m) { return _mm256_movemask_ps(m) != 0; }
KERNELS_LANE Floats addFloats(Floats a, Floats b) { return _mm256_add_ps(a, b); }
KERNELS_LANE Floats subtractFloats(Floats a, Floats b) { return _mm256_sub_ps(a, b); }
KERNELS_LANE int32_t equalLanes(Floats a, Floats b) { return _mm256_movemask_ps(_mm256_cmp_ps(a, b, _CMP_EQ_OQ)); }
KERNELS_LANE Mask maskFromBits(int32_t bits) {
    const __m256i b = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(bits), b), b));
}
KERNELS_LANE Mask laneSpan(int32_t first, int32_t last) {
    const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_castsi256_ps(_mm256_and_si256(_mm256_cmpgt_epi32(k, _mm256_set1_epi32(first - 1)),
                                                _mm256_cmpgt_epi32(_mm256_set1_epi32(last + 1), k)));
}

KERNELS_LANE Floats scaleWidened(Floats r, const double* f) {
    const __m256d lo = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(r)), _mm256_loadu_pd(f));
    const __m256d hi = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(r, 1)), _mm256_loadu_pd(f + 4));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi), 1);
}
KERNELS_LANE Floats productRounded(double s, const double* v) {
    const __m256d sv = _mm256_set1_pd(s);
    const __m256d lo = _mm256_mul_pd(sv, _mm256_loadu_pd(v));
    const __m256d hi = _mm256_mul_pd(sv, _mm256_loadu_pd(v + 4));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi), 1);
}
KERNELS_LANE int32_t zeroDoubles(const double* p) {
    const __m256d z = _mm256_setzero_pd();
    return _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(p), z, _CMP_EQ_OQ)) |
           (_mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(p + 4), z, _CMP_EQ_OQ)) << 4);
}
KERNELS_LANE void prefetchLine(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0); }
KERNELS_LANE void prefetchLineOuter(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T1); }
// Leaves the upper halves clean before baseline code runs again (compilers
// that honour the target attribute do this themselves; MSVC may not).
KERNELS_LANE void finishLanes() { _mm256_zeroupper(); }

#undef KERNELS_LANE

}  // namespace lanes_avx2
#endif

#if defined(KERNELS_SIMD_NEON)
namespace lanes_neon {

constexpr int32_t kLanes = 4;
using Floats = float32x4_t;
using Ints = int32x4_t;
using Mask = uint32x4_t;

static inline Floats loadFloats(const float* p) { return vld1q_f32(p); }
static inline void storeFloats(float* p, Floats v) { vst1q_f32(p, v); }
static inline Floats broadcastFloats(float v) { return vdupq_n_f32(v); }
static inline Ints loadInts(const int32_t* p) { return vld1q_s32(p); }
static inline void storeInts(int32_t* p, Ints v) { vst1q_s32(p, v); }
static inline Ints broadcastInts(int32_t v) { return vdupq_n_s32(v); }

// NEON's own max propagates NaN, so the strict comparison is spelled out.
static inline Floats maxStrict(Floats candidate, Floats best) {
    return vbslq_f32(vcgtq_f32(candidate, best), candidate, best);
}
static inline Mask greater(Floats a, Floats b) { return vcgtq_f32(a, b); }
static inline Floats selectFloats(Mask m, Floats yes, Floats no) { return vbslq_f32(m, yes, no); }
static inline Ints selectInts(Mask m, Ints yes, Ints no) { return vbslq_s32(m, yes, no); }
static inline bool anyLane(Mask m) { return vmaxvq_u32(m) != 0; }
static inline Floats addFloats(Floats a, Floats b) { return vaddq_f32(a, b); }
static inline Floats subtractFloats(Floats a, Floats b) { return vsubq_f32(a, b); }
static inline int32_t equalLanes(Floats a, Floats b) {
    const uint32_t bitsInit[4] = {1, 2, 4, 8};
    const uint32x4_t bits = vld1q_u32(bitsInit);
    return static_cast<int32_t>(vaddvq_u32(vandq_u32(vceqq_f32(a, b), bits)));
}
static inline Mask maskFromBits(int32_t bits) {
    const uint32_t bitsInit[4] = {1, 2, 4, 8};
    return vtstq_u32(vdupq_n_u32(static_cast<uint32_t>(bits)), vld1q_u32(bitsInit));
}
static inline Mask laneSpan(int32_t first, int32_t last) {
    const int32_t lanesInit[4] = {0, 1, 2, 3};
    const int32x4_t k = vld1q_s32(lanesInit);
    return vandq_u32(vcgeq_s32(k, vdupq_n_s32(first)), vcleq_s32(k, vdupq_n_s32(last)));
}

static inline Floats scaleWidened(Floats r, const double* f) {
    const float64x2_t lo = vmulq_f64(vcvt_f64_f32(vget_low_f32(r)), vld1q_f64(f));
    const float64x2_t hi = vmulq_f64(vcvt_high_f64_f32(r), vld1q_f64(f + 2));
    return vcvt_high_f32_f64(vcvt_f32_f64(lo), hi);
}
static inline Floats productRounded(double s, const double* v) {
    const float64x2_t sv = vdupq_n_f64(s);
    const float64x2_t lo = vmulq_f64(sv, vld1q_f64(v));
    const float64x2_t hi = vmulq_f64(sv, vld1q_f64(v + 2));
    return vcvt_high_f32_f64(vcvt_f32_f64(lo), hi);
}
static inline int32_t zeroDoubles(const double* p) {
    const float64x2_t z = vdupq_n_f64(0.0);
    const uint64x2_t lo = vceqq_f64(vld1q_f64(p), z);
    const uint64x2_t hi = vceqq_f64(vld1q_f64(p + 2), z);
    return static_cast<int32_t>((vgetq_lane_u64(lo, 0) & 1) | (vgetq_lane_u64(lo, 1) & 2) | (vgetq_lane_u64(hi, 0) & 4) |
                                (vgetq_lane_u64(hi, 1) & 8));
}
#if defined(_MSC_VER) && !defined(__clang__)
static inline void prefetchLine(const void* p) { __prefetch(p); }
static inline void prefetchLineOuter(const void* p) { __prefetch(p); }
#else
static inline void prefetchLine(const void* p) { __builtin_prefetch(p); }
static inline void prefetchLineOuter(const void* p) { __builtin_prefetch(p, 0, 2); }
#endif
static inline void finishLanes() {}

}  // namespace lanes_neon
#endif
