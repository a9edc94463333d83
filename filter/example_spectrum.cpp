/*
 * Finds or builds the spectrum of one example at one tile size, holding the cache's lock
 * throughout. A kept entry with the same sizes and example bytes is returned directly; otherwise
 * the example is copied as the entry's key, zero-padded into a tile, transformed by the caller's
 * forward plan, conjugated in place and passed to the cache. The plans must be those for the same
 * n1 x n2.
 */
#include "filter/example_spectrum.h"

#include <cstring>
#include <new>
#include <vector>

#include "filter/spectrum_cache.h"

namespace {

struct Spectrum {
    int32_t n1, n2, X, Y;
    std::vector<double> example;
    float* values;  // from fftwf_malloc
    int64_t floats;
};

SpectrumCache<Spectrum>& spectrumCache() {
    static SpectrumCache<Spectrum> cache;
    return cache;
}

bool sameExample(const Spectrum& s, const double* example, int32_t X, int32_t Y, int32_t n1, int32_t n2) {
    // The sizes go first: once X and Y agree, the caller's array has as many values as the kept
    // copy, so memcmp stays within both. Bytes are compared, so 0.0 and -0.0 count as different.
    return s.n1 == n1 && s.n2 == n2 && s.X == X && s.Y == Y &&
           std::memcmp(s.example.data(), example, sizeof(double) * s.example.size()) == 0;
}

}  // namespace

const float* exampleSpectrum(const double* example, int32_t X, int32_t Y, int32_t n1, int32_t n2,
                             const TilePlans& plans) {
    SpectrumCache<Spectrum>& cache = spectrumCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    for (const Spectrum& s : cache.kept) {
        if (sameExample(s, example, X, Y, n1, n2)) return s.values;
    }
    const int64_t taps = static_cast<int64_t>(X) * Y;
    Spectrum made = {n1, n2, X, Y, {}, nullptr, halfSpectrumFloats(n1, n2)};
    try {
        // Copied before the raw buffers are allocated, so a failure here leaves nothing to free.
        made.example.assign(example, example + taps);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // From FFTW's allocator, not the host's: the host may unwind without
    // running destructors when it raises, and this runs under the cache's lock.
    const int64_t tileFloats = static_cast<int64_t>(n1) * n2;
    float* tile = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<size_t>(tileFloats)));
    made.values = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<size_t>(made.floats)));
    if (tile == nullptr || made.values == nullptr) {
        fftwf_free(tile);
        fftwf_free(made.values);
        return nullptr;
    }
    std::memset(tile, 0, sizeof(float) * static_cast<size_t>(tileFloats));
    std::memset(made.values, 0, sizeof(float) * static_cast<size_t>(made.floats));  // the padding too
    for (int64_t b = 0; b < Y; ++b) {
        // The two strides differ: with X = 3 and n1 = 8, value (1, 2) moves from index 7 to index
        // 17. This needs X <= n1 and Y <= n2.
        for (int64_t a = 0; a < X; ++a) tile[a + n1 * b] = static_cast<float>(example[a + X * b]);
    }
    fftwf_execute_dft_r2c(plans.forward, tile, reinterpret_cast<fftwf_complex*>(made.values));
    fftwf_free(tile);
    const int64_t complexCount = (static_cast<int64_t>(n1) / 2 + 1) * n2;
    for (int64_t k = 0; k < complexCount; ++k) made.values[2 * k + 1] = -made.values[2 * k + 1];

    return cache.keep(std::move(made));
}
