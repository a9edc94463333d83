#pragma once
// Lane operations of the map kernels' fast paths, added to the namespaces of
// core/simd_lanes.h (same names in every instruction set). They work on
// doubles, with kDoubleLanes = kLanes / 2 lanes per vector, so that one
// vector of floats widens into exactly two vectors of doubles:
//   widenLow(f), widenHigh(f)  the low and high halves of f, widened exactly
//   narrowPair(lo, hi)         both rounded once to single (to nearest),
//                              lo into the low lanes
//   loadWidened(p)             kDoubleLanes floats from p, widened exactly
//   storeNarrowed(p, v)        v rounded once to single, kDoubleLanes floats
//                              stored at p (one conversion each way, where a
//                              widen or narrow of a whole vector takes a
//                              shuffle besides)
//   add/subtract/multiply/divideDoubles(a, b)   one IEEE operation per lane
//   addOnMultiplier(a, b), subtractOnMultiplier(a, b)   a + b and a - b, the
//                              same single rounding as addDoubles and
//                              subtractDoubles; with AVX2 computed as
//                              fma(a, 1.0, +-b), whose product a * 1.0 is
//                              exact, so that sums also issue on the
//                              multiply-add units, which the conversions
//                              leave free (same bits, signed zeros and
//                              infinities included; where both a and b are
//                              NaN either may come out, as with + itself:
//                              see zeroWhereNaN)
//   zeroWhereNaN(b, a)         b, with +0 in the lanes where a is NaN: a op
//                              zeroWhereNaN(b, a) gives a's NaN wherever a
//                              is NaN, whichever operand the instruction
//                              favours (core/nan_operand.h's unlessNaN)
//   floorDoubles(v)            floor, exact for every double (-0, NaN, +-Inf
//                              and |v| >= 2^52 come back unchanged)
//   greaterDoubles(a, b)       the mask of a > b (false on NaN)
//   selectDoubles(m, yes, no)
//   maxStrictDoubles(c, b)     (c > b) ? c : b
//   truncatePair(lo, hi)       the kLanes int32 values of integer-valued
//                              doubles in the 32-bit range, lo into the low lanes
//   insideInts(v, low, high)   the mask of low <= v <= high (signed 32-bit),
//                              as a float Mask
//   gatherInside(base, index, inside)   base[index[k]] where lane k of inside
//                              is set, 0 elsewhere; no lane outside is read
//   transposeFloats(rows), transposeDoubles(rows)   a square block of
//                              kLanes (kDoubleLanes) vectors, in place
//   addInts, multiplyLowInts   32-bit lane arithmetic (wrapping)
//   bothMasks(a, b)            the lanes set in a and in b
//   multiplyFloats, divideFloats   one IEEE single operation per lane
//   laneIndexDoubles()         0, 1, ..., kDoubleLanes - 1
// Every operation gives in each lane exactly what one scalar operation of
// the plain loops gives. The AVX2 functions carry KERNELS_TARGET_AVX2.
#include <cstdint>

#include "core/simd_lanes.h"

#if defined(KERNELS_SIMD_SSE2)
namespace lanes_sse2 {

constexpr int32_t kDoubleLanes = 2;
using Doubles = __m128d;
using DoubleMask = __m128d;

static inline Doubles loadDoubles(const double* p) { return _mm_loadu_pd(p); }
static inline void storeDoubles(double* p, Doubles v) { _mm_storeu_pd(p, v); }
static inline Doubles broadcastDoubles(double v) { return _mm_set1_pd(v); }
static inline Doubles addDoubles(Doubles a, Doubles b) { return _mm_add_pd(a, b); }
static inline Doubles subtractDoubles(Doubles a, Doubles b) { return _mm_sub_pd(a, b); }
static inline Doubles multiplyDoubles(Doubles a, Doubles b) { return _mm_mul_pd(a, b); }
static inline Doubles addOnMultiplier(Doubles a, Doubles b) { return _mm_add_pd(a, b); }
static inline Doubles subtractOnMultiplier(Doubles a, Doubles b) { return _mm_sub_pd(a, b); }
static inline Doubles divideDoubles(Doubles a, Doubles b) { return _mm_div_pd(a, b); }
static inline Doubles zeroWhereNaN(Doubles b, Doubles a) { return _mm_and_pd(_mm_cmpord_pd(a, a), b); }
static inline DoubleMask greaterDoubles(Doubles a, Doubles b) { return _mm_cmpgt_pd(a, b); }
static inline Doubles selectDoubles(DoubleMask m, Doubles yes, Doubles no) {
    return _mm_or_pd(_mm_and_pd(m, yes), _mm_andnot_pd(m, no));
}
// maxpd returns its second operand unless the first is greater.
static inline Doubles maxStrictDoubles(Doubles candidate, Doubles best) { return _mm_max_pd(candidate, best); }

static inline Doubles widenLow(Floats f) { return _mm_cvtps_pd(f); }
static inline Doubles widenHigh(Floats f) { return _mm_cvtps_pd(_mm_movehl_ps(f, f)); }
static inline Floats narrowPair(Doubles lo, Doubles hi) { return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)); }
static inline Doubles loadWidened(const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
static inline void storeNarrowed(float* p, Doubles v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(v)));
}

// SSE2 has no rounding instruction: adding and subtracting 2^52 (with the
// value's sign) rounds |v| < 2^52 to an integer exactly; one is taken off
// where that rounded up. The sign of v is put back, so -0 stays -0 and
// (-1, 0) gives -1; larger magnitudes, infinities and NaN are integers (or
// NaN) already and pass unchanged.
static inline Doubles floorDoubles(Doubles v) {
    const __m128d signBit = _mm_set1_pd(-0.0);
    const __m128d sign = _mm_and_pd(v, signBit);
    const __m128d magnitude = _mm_andnot_pd(signBit, v);
    const __m128d big = _mm_or_pd(_mm_set1_pd(4503599627370496.0), sign);  // +-2^52
    __m128d r = _mm_sub_pd(_mm_add_pd(v, big), big);
    r = _mm_sub_pd(r, _mm_and_pd(_mm_cmpgt_pd(r, v), _mm_set1_pd(1.0)));
    r = _mm_or_pd(r, sign);
    const __m128d small = _mm_cmplt_pd(magnitude, _mm_set1_pd(4503599627370496.0));
    return _mm_or_pd(_mm_and_pd(small, r), _mm_andnot_pd(small, v));
}

static inline Ints truncatePair(Doubles lo, Doubles hi) {
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
}
static inline Ints addInts(Ints a, Ints b) { return _mm_add_epi32(a, b); }
static inline Mask bothMasks(Mask a, Mask b) { return _mm_and_ps(a, b); }
static inline Floats multiplyFloats(Floats a, Floats b) { return _mm_mul_ps(a, b); }
static inline Floats divideFloats(Floats a, Floats b) { return _mm_div_ps(a, b); }
static inline Doubles laneIndexDoubles() { return _mm_set_pd(1.0, 0.0); }
// SSE2 multiplies only the even lanes into 64 bits: two products, the low
// halves recombined.
static inline Ints multiplyLowInts(Ints a, Ints b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
static inline Mask insideInts(Ints v, int32_t low, int32_t high) {
    const __m128i below = _mm_cmplt_epi32(v, _mm_set1_epi32(low));
    const __m128i above = _mm_cmpgt_epi32(v, _mm_set1_epi32(high));
    return _mm_castsi128_ps(_mm_andnot_si128(_mm_or_si128(below, above), _mm_set1_epi32(-1)));
}
static inline Ints gatherInside(const uint32_t* base, Ints index, Mask inside) {
    alignas(16) int32_t at[4];
    alignas(16) uint32_t out[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
    const int bits = _mm_movemask_ps(inside);
    for (int k = 0; k < 4; ++k) out[k] = ((bits >> k) & 1) ? base[at[k]] : 0u;
    return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
}

static inline void transposeFloats(Floats rows[4]) { _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]); }
static inline void transposeDoubles(Doubles rows[2]) {
    const __m128d a = _mm_unpacklo_pd(rows[0], rows[1]);
    const __m128d b = _mm_unpackhi_pd(rows[0], rows[1]);
    rows[0] = a;
    rows[1] = b;
}

}  // namespace lanes_sse2
#endif

#if defined(KERNELS_SIMD_AVX2)
namespace lanes_avx2 {

#define KERNELS_LANE KERNELS_TARGET_AVX2 static inline

constexpr int32_t kDoubleLanes = 4;
using Doubles = __m256d;
using DoubleMask = __m256d;

KERNELS_LANE Doubles loadDoubles(const double* p) { return _mm256_loadu_pd(p); }
KERNELS_LANE void storeDoubles(double* p, Doubles v) { _mm256_storeu_pd(p, v); }
KERNELS_LANE Doubles broadcastDoubles(double v) { return _mm256_set1_pd(v); }
KERNELS_LANE Doubles addDoubles(Doubles a, Doubles b) { return _mm256_add_pd(a, b); }
KERNELS_LANE Doubles subtractDoubles(Doubles a, Doubles b) { return _mm256_sub_pd(a, b); }
KERNELS_LANE Doubles multiplyDoubles(Doubles a, Doubles b) { return _mm256_mul_pd(a, b); }
KERNELS_LANE Doubles addOnMultiplier(Doubles a, Doubles b) { return _mm256_fmadd_pd(a, _mm256_set1_pd(1.0), b); }
KERNELS_LANE Doubles subtractOnMultiplier(Doubles a, Doubles b) { return _mm256_fmsub_pd(a, _mm256_set1_pd(1.0), b); }
KERNELS_LANE Doubles divideDoubles(Doubles a, Doubles b) { return _mm256_div_pd(a, b); }
KERNELS_LANE Doubles zeroWhereNaN(Doubles b, Doubles a) { return _mm256_and_pd(_mm256_cmp_pd(a, a, _CMP_ORD_Q), b); }
KERNELS_LANE DoubleMask greaterDoubles(Doubles a, Doubles b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
KERNELS_LANE Doubles selectDoubles(DoubleMask m, Doubles yes, Doubles no) { return _mm256_blendv_pd(no, yes, m); }
KERNELS_LANE Doubles maxStrictDoubles(Doubles candidate, Doubles best) { return _mm256_max_pd(candidate, best); }

KERNELS_LANE Doubles widenLow(Floats f) { return _mm256_cvtps_pd(_mm256_castps256_ps128(f)); }
KERNELS_LANE Doubles widenHigh(Floats f) { return _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1)); }
KERNELS_LANE Floats narrowPair(Doubles lo, Doubles hi) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi), 1);
}
KERNELS_LANE Doubles loadWidened(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
KERNELS_LANE void storeNarrowed(float* p, Doubles v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }

KERNELS_LANE Doubles floorDoubles(Doubles v) { return _mm256_floor_pd(v); }

KERNELS_LANE Ints truncatePair(Doubles lo, Doubles hi) {
    return _mm256_insertf128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(lo)), _mm256_cvttpd_epi32(hi), 1);
}
KERNELS_LANE Ints addInts(Ints a, Ints b) { return _mm256_add_epi32(a, b); }
KERNELS_LANE Mask bothMasks(Mask a, Mask b) { return _mm256_and_ps(a, b); }
KERNELS_LANE Floats multiplyFloats(Floats a, Floats b) { return _mm256_mul_ps(a, b); }
KERNELS_LANE Floats divideFloats(Floats a, Floats b) { return _mm256_div_ps(a, b); }
KERNELS_LANE Doubles laneIndexDoubles() { return _mm256_set_pd(3.0, 2.0, 1.0, 0.0); }
KERNELS_LANE Ints multiplyLowInts(Ints a, Ints b) { return _mm256_mullo_epi32(a, b); }
KERNELS_LANE Mask insideInts(Ints v, int32_t low, int32_t high) {
    const __m256i below = _mm256_cmpgt_epi32(_mm256_set1_epi32(low), v);
    const __m256i above = _mm256_cmpgt_epi32(v, _mm256_set1_epi32(high));
    return _mm256_castsi256_ps(_mm256_xor_si256(_mm256_or_si256(below, above), _mm256_set1_epi32(-1)));
}
// Masked-off lanes are not read: they take the 0 of the source operand.
KERNELS_LANE Ints gatherInside(const uint32_t* base, Ints index, Mask inside) {
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(base), index,
                                       _mm256_castps_si256(inside), 4);
}

KERNELS_LANE void transposeFloats(Floats rows[8]) {
    const __m256 t0 = _mm256_unpacklo_ps(rows[0], rows[1]);
    const __m256 t1 = _mm256_unpackhi_ps(rows[0], rows[1]);
    const __m256 t2 = _mm256_unpacklo_ps(rows[2], rows[3]);
    const __m256 t3 = _mm256_unpackhi_ps(rows[2], rows[3]);
    const __m256 t4 = _mm256_unpacklo_ps(rows[4], rows[5]);
    const __m256 t5 = _mm256_unpackhi_ps(rows[4], rows[5]);
    const __m256 t6 = _mm256_unpacklo_ps(rows[6], rows[7]);
    const __m256 t7 = _mm256_unpackhi_ps(rows[6], rows[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    rows[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    rows[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    rows[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    rows[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    rows[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    rows[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    rows[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    rows[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}
KERNELS_LANE void transposeDoubles(Doubles rows[4]) {
    const __m256d t0 = _mm256_unpacklo_pd(rows[0], rows[1]);
    const __m256d t1 = _mm256_unpackhi_pd(rows[0], rows[1]);
    const __m256d t2 = _mm256_unpacklo_pd(rows[2], rows[3]);
    const __m256d t3 = _mm256_unpackhi_pd(rows[2], rows[3]);
    rows[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    rows[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    rows[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    rows[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

#undef KERNELS_LANE

}  // namespace lanes_avx2
#endif

#if defined(KERNELS_SIMD_NEON)
namespace lanes_neon {

constexpr int32_t kDoubleLanes = 2;
using Doubles = float64x2_t;
using DoubleMask = uint64x2_t;

static inline Doubles loadDoubles(const double* p) { return vld1q_f64(p); }
static inline void storeDoubles(double* p, Doubles v) { vst1q_f64(p, v); }
static inline Doubles broadcastDoubles(double v) { return vdupq_n_f64(v); }
static inline Doubles addDoubles(Doubles a, Doubles b) { return vaddq_f64(a, b); }
static inline Doubles subtractDoubles(Doubles a, Doubles b) { return vsubq_f64(a, b); }
static inline Doubles multiplyDoubles(Doubles a, Doubles b) { return vmulq_f64(a, b); }
static inline Doubles addOnMultiplier(Doubles a, Doubles b) { return vaddq_f64(a, b); }
static inline Doubles subtractOnMultiplier(Doubles a, Doubles b) { return vsubq_f64(a, b); }
static inline Doubles divideDoubles(Doubles a, Doubles b) { return vdivq_f64(a, b); }
static inline Doubles zeroWhereNaN(Doubles b, Doubles a) {
    return vreinterpretq_f64_u64(vandq_u64(vceqq_f64(a, a), vreinterpretq_u64_f64(b)));
}
static inline DoubleMask greaterDoubles(Doubles a, Doubles b) { return vcgtq_f64(a, b); }
static inline Doubles selectDoubles(DoubleMask m, Doubles yes, Doubles no) { return vbslq_f64(m, yes, no); }
// NEON's own max propagates NaN, so the strict comparison is spelled out.
static inline Doubles maxStrictDoubles(Doubles candidate, Doubles best) {
    return vbslq_f64(vcgtq_f64(candidate, best), candidate, best);
}

static inline Doubles widenLow(Floats f) { return vcvt_f64_f32(vget_low_f32(f)); }
static inline Doubles widenHigh(Floats f) { return vcvt_high_f64_f32(f); }
static inline Floats narrowPair(Doubles lo, Doubles hi) { return vcvt_high_f32_f64(vcvt_f32_f64(lo), hi); }
static inline Doubles loadWidened(const float* p) { return vcvt_f64_f32(vld1_f32(p)); }
static inline void storeNarrowed(float* p, Doubles v) { vst1_f32(p, vcvt_f32_f64(v)); }

static inline Doubles floorDoubles(Doubles v) { return vrndmq_f64(v); }

static inline Ints truncatePair(Doubles lo, Doubles hi) {
    return vcombine_s32(vmovn_s64(vcvtq_s64_f64(lo)), vmovn_s64(vcvtq_s64_f64(hi)));
}
static inline Ints addInts(Ints a, Ints b) { return vaddq_s32(a, b); }
static inline Mask bothMasks(Mask a, Mask b) { return vandq_u32(a, b); }
static inline Floats multiplyFloats(Floats a, Floats b) { return vmulq_f32(a, b); }
static inline Floats divideFloats(Floats a, Floats b) { return vdivq_f32(a, b); }
static inline Doubles laneIndexDoubles() {
    const double index[2] = {0.0, 1.0};
    return vld1q_f64(index);
}
static inline Ints multiplyLowInts(Ints a, Ints b) { return vmulq_s32(a, b); }
static inline Mask insideInts(Ints v, int32_t low, int32_t high) {
    return vandq_u32(vcgeq_s32(v, vdupq_n_s32(low)), vcleq_s32(v, vdupq_n_s32(high)));
}
static inline Ints gatherInside(const uint32_t* base, Ints index, Mask inside) {
    int32_t at[4];
    uint32_t keep[4];
    uint32_t out[4];
    vst1q_s32(at, index);
    vst1q_u32(keep, inside);
    for (int k = 0; k < 4; ++k) out[k] = keep[k] ? base[at[k]] : 0u;
    return vreinterpretq_s32_u32(vld1q_u32(out));
}

static inline void transposeFloats(Floats rows[4]) {
    const float32x4x2_t a = vtrnq_f32(rows[0], rows[1]);
    const float32x4x2_t b = vtrnq_f32(rows[2], rows[3]);
    rows[0] = vcombine_f32(vget_low_f32(a.val[0]), vget_low_f32(b.val[0]));
    rows[1] = vcombine_f32(vget_low_f32(a.val[1]), vget_low_f32(b.val[1]));
    rows[2] = vcombine_f32(vget_high_f32(a.val[0]), vget_high_f32(b.val[0]));
    rows[3] = vcombine_f32(vget_high_f32(a.val[1]), vget_high_f32(b.val[1]));
}
static inline void transposeDoubles(Doubles rows[2]) {
    const float64x2_t a = vzip1q_f64(rows[0], rows[1]);
    const float64x2_t b = vzip2q_f64(rows[0], rows[1]);
    rows[0] = a;
    rows[1] = b;
}

}  // namespace lanes_neon
#endif
