#pragma once
// FFTW plans for tiles of one size, made once per size and kept (the 64
// sizes used last) for the life of the module, and the buffer layout they
// are executed on. A plan is only dropped on the calling thread, between
// jobs, never while workers run it, and never while a CacheHold is taken
// (filter/cache_hold.h).
//
// Planning is not thread-safe, so plans are made under a lock (on the
// calling thread, or on a worker that runs a whole kernel while the calling
// thread waits for the job), with FFTW_ESTIMATE: no timing runs, so the same sizes get
// the same plans on every run. The workers only run the new-array execute
// functions, which are thread-safe, on buffers aligned as the planning
// buffers were (kAlignedFloats), so every tile goes through the same plan.
// Where the process has FFTW's threads library loaded (Octave does), the
// planner's thread count is set to 1 while planning and put back afterwards:
// a plan split over FFTW's own threads would round differently. FFTW keeps
// what its planner learnt in the process (wisdom): a session that planned
// these sizes by measurement (Octave's fftw('planner', 'measure')) may get
// other plans, still the same ones for every thread count.
#include <cstdint>

#include <fftw3.h>

// A tile of n1 x n2 reals, column-major (n1 fastest), its half spectrum
// of (n1/2 + 1) x n2 complex values, and a whole spectrum of n1 x n2
// complex values, both column-major.
struct TilePlans {
    fftwf_plan forward;         // real tile -> half spectrum
    fftwf_plan inverse;         // half spectrum -> real tile times n1 n2; overwrites the spectrum
    fftwf_plan complexInverse;  // whole spectrum -> complex tile times n1 n2, in place
};

// Buffers start on multiples of this many floats (64 bytes): aligned as
// fftwf_malloc aligns the planning buffers for FFTW's vector code.
constexpr int64_t kAlignedFloats = 16;
inline int64_t alignedFloats(int64_t count) {
    return (count + kAlignedFloats - 1) / kAlignedFloats * kAlignedFloats;
}
// The floats of an aligned buffer holding a half spectrum of n1 x n2 reals.
inline int64_t halfSpectrumFloats(int64_t n1, int64_t n2) {
    return alignedFloats(2 * (n1 / 2 + 1) * n2);
}

// The first 64-byte boundary in a block of at least count + kAlignedFloats floats.
float* alignedStart(float* block);

// The plans of n1 x n2 tiles; false when FFTW could not make them.
bool tilePlans(int32_t n1, int32_t n2, TilePlans* plans);
