#pragma once
// While a hold is taken, the caches of FFTW plans and spectra keep every
// entry (they may grow past their bounds), so that a pointer one of them
// gave stays valid: a job whose chunks run whole transforms on several
// threads takes one around the job, since one chunk's new entry must not
// drop the plan or spectrum another chunk is using. The next entry made
// after the last hold is released trims the cache back to its bound.
#include <atomic>

inline std::atomic<int>& cacheHolds() {
    static std::atomic<int> holds{0};
    return holds;
}

inline bool cachesHeld() {
    return cacheHolds().load(std::memory_order_acquire) > 0;
}

class CacheHold {
public:
    CacheHold() { cacheHolds().fetch_add(1, std::memory_order_acq_rel); }
    ~CacheHold() { cacheHolds().fetch_sub(1, std::memory_order_acq_rel); }
    CacheHold(const CacheHold&) = delete;
    CacheHold& operator=(const CacheHold&) = delete;
};
