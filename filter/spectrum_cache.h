#pragma once
// A cache of spectra made by FFTW, shared by the callers of one kind of
// transform: entries kept in the order they were made, the oldest dropped
// first once they hold more than kKeptSpectrumFloats floats (none while a
// CacheHold is taken). An entry
// type has `values` (from fftwf_malloc, owned by the cache once kept) and
// `floats` (their count). Callers hold `lock` while they search or add.

#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <utility>

#include <fftw3.h>

#include "filter/cache_hold.h"

constexpr int64_t kKeptSpectrumFloats = int64_t(16) << 20;

template <class Entry>
struct SpectrumCache {
    std::mutex lock;
    std::deque<Entry> kept;
    int64_t floats = 0;

    void dropOldest() {
        fftwf_free(kept.front().values);
        floats -= kept.front().floats;
        kept.pop_front();
    }

    // Keeps MADE (dropping the oldest entries to make room) and returns
    // its values, or frees them and returns nullptr when it cannot.
    const float* keep(Entry&& made) {
        while (!cachesHeld() && !kept.empty() && floats + made.floats > kKeptSpectrumFloats) dropOldest();
        try {
            kept.push_back(std::move(made));
        } catch (const std::bad_alloc&) {
            fftwf_free(made.values);
            return nullptr;
        }
        floats += kept.back().floats;
        return kept.back().values;
    }

    ~SpectrumCache() {
        while (!kept.empty()) dropOldest();
    }
};
