#include "filter/fft_plans.h"

#include <cstdint>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>

#include "filter/cache_hold.h"

// FFTW's threads library is a separate one: reach its planner setting only
// where some module of the process brought it in (weak references; ELF only).
#if defined(__GNUC__) && defined(__ELF__)
#define KERNELS_FFTW_PLANNER_THREADS 1
#pragma weak fftwf_plan_with_nthreads
#pragma weak fftwf_planner_nthreads
#endif

namespace {

// At most this many tile sizes keep their plans, the oldest dropped first: a
// long session over photographs of many sizes stays bounded.
constexpr size_t kKeptSizes = 64;

struct SizePlans {
    int32_t n1, n2;
    TilePlans plans;
};

void destroyPlans(const TilePlans& plans) {
    if (plans.forward != nullptr) fftwf_destroy_plan(plans.forward);
    if (plans.inverse != nullptr) fftwf_destroy_plan(plans.inverse);
    if (plans.complexInverse != nullptr) fftwf_destroy_plan(plans.complexInverse);
}

struct PlanCache {
    std::mutex lock;
    std::deque<SizePlans> kept;
    void dropOldest() {
        destroyPlans(kept.front().plans);
        kept.pop_front();
    }
    ~PlanCache() {
        while (!kept.empty()) dropOldest();
    }
};

PlanCache& planCache() {
    static PlanCache cache;
    return cache;
}

// Sets FFTW's planner to one thread for its lifetime, if FFTW's threads are
// in the process.
class OneThreadPlanner {
public:
    OneThreadPlanner() {
#if defined(KERNELS_FFTW_PLANNER_THREADS)
        if (&fftwf_plan_with_nthreads != nullptr && &fftwf_planner_nthreads != nullptr) {
            previous_ = fftwf_planner_nthreads();
            if (previous_ != 1) fftwf_plan_with_nthreads(1);
        }
#endif
    }
    ~OneThreadPlanner() {
#if defined(KERNELS_FFTW_PLANNER_THREADS)
        if (previous_ > 1) fftwf_plan_with_nthreads(previous_);
#endif
    }
    OneThreadPlanner(const OneThreadPlanner&) = delete;
    OneThreadPlanner& operator=(const OneThreadPlanner&) = delete;

private:
    int previous_ = 1;
};

}  // namespace

float* alignedStart(float* block) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    const uintptr_t bytes = kAlignedFloats * sizeof(float);
    return reinterpret_cast<float*>((address + bytes - 1) / bytes * bytes);
}

bool tilePlans(int32_t n1, int32_t n2, TilePlans* plans) {
    PlanCache& cache = planCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    for (const SizePlans& entry : cache.kept) {
        if (entry.n1 == n1 && entry.n2 == n2) {
            *plans = entry.plans;
            return true;
        }
    }
    const int64_t realCount = alignedFloats(static_cast<int64_t>(n1) * n2);
    const int64_t spectrumCount = halfSpectrumFloats(n1, n2);
    const int64_t wholeCount = alignedFloats(2 * static_cast<int64_t>(n1) * n2);
    float* real = static_cast<float*>(fftwf_malloc(sizeof(float) * realCount));
    float* spectrum = static_cast<float*>(fftwf_malloc(sizeof(float) * spectrumCount));
    float* whole = static_cast<float*>(fftwf_malloc(sizeof(float) * wholeCount));
    TilePlans made = {nullptr, nullptr, nullptr};
    if (real != nullptr && spectrum != nullptr && whole != nullptr) {
        OneThreadPlanner oneThread;
        // FFTW's arrays are row-major: n2 rows of n1 reals is our column-major tile.
        made.forward = fftwf_plan_dft_r2c_2d(n2, n1, real, reinterpret_cast<fftwf_complex*>(spectrum), FFTW_ESTIMATE);
        made.inverse = fftwf_plan_dft_c2r_2d(n2, n1, reinterpret_cast<fftwf_complex*>(spectrum), real,
                                             FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
        made.complexInverse = fftwf_plan_dft_2d(n2, n1, reinterpret_cast<fftwf_complex*>(whole),
                                                reinterpret_cast<fftwf_complex*>(whole), FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    fftwf_free(real);
    fftwf_free(spectrum);
    fftwf_free(whole);
    bool kept = made.forward != nullptr && made.inverse != nullptr && made.complexInverse != nullptr;
    if (kept) {
        while (!cachesHeld() && cache.kept.size() >= kKeptSizes) cache.dropOldest();
        try {
            cache.kept.push_back({n1, n2, made});
        } catch (const std::bad_alloc&) {
            kept = false;
        }
    }
    if (!kept) {
        destroyPlans(made);
        return false;
    }
    *plans = made;
    return true;
}
