/*
 * Turns a bank of complex kernels into whole spectra at one tile size by direct summation rather
 * than by FFT, and keeps the result for later calls with the same bank. A call searches the cache
 * under its lock; on a miss it copies the kernels as the key, tabulates the twiddle factors and
 * lets the workers transform one kernel per chunk, first along x into a worker's own rows, then
 * along y into the output. Sums are formed in double and rounded to single only when stored.
 */
#include "filter/kernel_spectra.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/worker_pool.h"
#include "filter/fft_plans.h"
#include "filter/spectrum_cache.h"

namespace {

// One kept bank with its key. Only the product of orientations and scales is stored, so 8 x 1 and
// 4 x 2 banks with identical taps match the same entry.
struct Spectra {
    int32_t n1, n2, halfWidth, kernelCount;
    std::vector<double> kernels;  // the real parts, then the imaginary parts
    float* values;                // from fftwf_malloc
    int64_t floats;
};

SpectrumCache<Spectra>& spectrumCache() {
    static SpectrumCache<Spectra> cache;
    return cache;
}

// e^(-2 pi i m / n) for m = 0 .. n-1, as cos and sin tables.
void twiddles(int32_t n, double* cosines, double* sines) {
    const double step = 2.0 * 3.14159265358979323846 / n;
    for (int32_t m = 0; m < n; ++m) {
        // The minus sign of the exponent is stored in the sine table, so users do a plain complex
        // multiplication: for n = 8, m = 2 the pair is about (0, -1), that is -i.
        cosines[m] = std::cos(step * m);
        sines[m] = -std::sin(step * m);
    }
}

// What the workers share. The kernels and tables are only read; writes go to a worker's own part
// of `rows` and to a kernel's own stride of `out`, so chunks need no locking.
struct SpectrumJob {
    int32_t n1, n2, taps;
    const double *real, *imag;  // kernelCount kernels of taps^2 values each
    const double *cos1, *sin1, *cos2, *sin2;
    double* rows;               // per worker: n1 x taps complex, the transform along x
    float* out;
    int64_t stride;
};

// Kernel p of the job, K = real + i imag: first W(u, j) = sum_i K(i, j)
// e^(-2 pi i u i / n1), then S(u, v) = sum_j W(u, j) e^(-2 pi i v j / n2) /
// (n1 n2), for every u and v.
void onePart(const SpectrumJob& job, int64_t p, int32_t worker) {
    const int32_t n1 = job.n1, n2 = job.n2, taps = job.taps;
    const double* Kr = job.real + p * taps * taps;
    const double* Ki = job.imag + p * taps * taps;
    double* W = job.rows + static_cast<int64_t>(worker) * 2 * n1 * taps;
    for (int32_t j = 0; j < taps; ++j) {
        for (int32_t u = 0; u < n1; ++u) {
            double re = 0.0, im = 0.0;
            for (int32_t i = 0; i < taps; ++i) {
                // The factor has period n1, so the exponent is reduced to a table index: u = 50, i
                // = 4, n1 = 96 gives 200 % 96 = 8. The product is taken in 64 bits before the
                // remainder.
                const int32_t m = static_cast<int32_t>((static_cast<int64_t>(u) * i) % n1);
                const double kr = Kr[i + taps * j], ki = Ki[i + taps * j];
                re += kr * job.cos1[m] - ki * job.sin1[m];
                im += kr * job.sin1[m] + ki * job.cos1[m];
            }
            W[2 * (u + static_cast<int64_t>(n1) * j)] = re;
            W[2 * (u + static_cast<int64_t>(n1) * j) + 1] = im;
        }
    }
    // FFTW's inverse transform is unnormalized and multiplies by n1 n2; dividing here, once per
    // bank, spares the filter a scaling for each tile.
    const double scale = 1.0 / (static_cast<double>(n1) * n2);
    // Spectra keep the order of the call's kernels; fourierEnergy relies on it when it picks
    // orientation + orientationCount * scale.
    float* S = job.out + p * job.stride;
    for (int32_t v = 0; v < n2; ++v) {
        for (int32_t u = 0; u < n1; ++u) {
            double re = 0.0, im = 0.0;
            for (int32_t j = 0; j < taps; ++j) {
                const int32_t m = static_cast<int32_t>((static_cast<int64_t>(v) * j) % n2);
                const double wr = W[2 * (u + static_cast<int64_t>(n1) * j)];
                const double wi = W[2 * (u + static_cast<int64_t>(n1) * j) + 1];
                re += wr * job.cos2[m] - wi * job.sin2[m];
                im += wr * job.sin2[m] + wi * job.cos2[m];
            }
            S[2 * (u + static_cast<int64_t>(n1) * v)] = static_cast<float>(re * scale);
            S[2 * (u + static_cast<int64_t>(n1) * v) + 1] = static_cast<float>(im * scale);
        }
    }
}

bool sameBank(const Spectra& s, const OrientedEnergyCall& call, int32_t n1, int32_t n2, int64_t tapCount) {
    // Equal width and kernel count mean that the kept copy holds 2 * tapCount values, which the
    // comparisons below depend on.
    if (s.n1 != n1 || s.n2 != n2 || s.halfWidth != call.halfWidth ||
        s.kernelCount != call.orientationCount * call.scaleCount) {
        return false;
    }
    const size_t bytes = sizeof(double) * static_cast<size_t>(tapCount);
    return std::memcmp(s.kernels.data(), call.kernelsReal, bytes) == 0 &&
           std::memcmp(s.kernels.data() + tapCount, call.kernelsImag, bytes) == 0;
}

}  // namespace

int64_t kernelSpectrumFloats(int32_t n1, int32_t n2) {
    // Also the distance between consecutive spectra, rounded up so that each starts on the same
    // alignment as the first: 5 x 5 needs 50 floats and takes 64.
    return alignedFloats(2 * static_cast<int64_t>(n1) * n2);
}

const float* kernelSpectra(const OrientedEnergyCall& call, int32_t n1, int32_t n2) {
    const int32_t taps = 2 * call.halfWidth + 1;
    const int64_t kernelCount = static_cast<int64_t>(call.orientationCount) * call.scaleCount;
    const int64_t tapCount = kernelCount * taps * taps;
    SpectrumCache<Spectra>& cache = spectrumCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    for (const Spectra& s : cache.kept) {
        if (sameBank(s, call, n1, n2, tapCount)) return s.values;
    }
    const int64_t stride = kernelSpectrumFloats(n1, n2);
    Spectra made = {n1, n2, call.halfWidth, static_cast<int32_t>(kernelCount), {}, nullptr, kernelCount * stride};
    try {
        made.kernels.resize(static_cast<size_t>(2 * tapCount));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::memcpy(made.kernels.data(), call.kernelsReal, sizeof(double) * static_cast<size_t>(tapCount));
    std::memcpy(made.kernels.data() + tapCount, call.kernelsImag, sizeof(double) * static_cast<size_t>(tapCount));
    made.values = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<size_t>(made.floats)));
    if (made.values == nullptr) return nullptr;
    std::memset(made.values, 0, sizeof(float) * static_cast<size_t>(made.floats));  // the padding too

    const int64_t parts = kernelCount;
    // The x pass sums taps terms for n1 * taps values, the y pass taps terms for n1 * n2 values,
    // hence n1 * taps * (taps + n2). With n1 = n2 = 96 and 9 taps that is 90720 terms per kernel.
    const int64_t work = parts * static_cast<int64_t>(n1) * taps * (taps + n2) * 8;
    const int32_t threads = threadsForJob(parts, work);
    // From the C allocator, not the host's: the host may unwind without
    // running destructors when it raises, and this runs under the cache's lock.
    double* tables = static_cast<double*>(std::malloc(sizeof(double) * 2 * static_cast<size_t>(n1 + n2)));
    // One x-pass buffer for each thread, so the thread count must be settled before this
    // allocation.
    double* rows = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(threads) * 2 * n1 * taps));
    if (tables == nullptr || rows == nullptr) {
        std::free(tables);
        std::free(rows);
        fftwf_free(made.values);
        return nullptr;
    }
    twiddles(n1, tables, tables + n1);
    // The block holds n1 cosines, n1 sines, n2 cosines, then n2 sines: for 96 x 128 they start at
    // 0, 96, 192 and 320, with 448 doubles in all.
    twiddles(n2, tables + 2 * n1, tables + 2 * n1 + n2);
    // The job points into the kernel copy held by `made`, so `made` may only be moved into the
    // cache once runChunks has returned.
    const SpectrumJob job = {n1, n2, taps, made.kernels.data(), made.kernels.data() + tapCount, tables,
                             tables + n1, tables + 2 * n1, tables + 2 * n1 + n2, rows, made.values, stride};
    auto part = [&](int64_t p, int32_t worker) { onePart(job, p, worker); };
    runChunks(threads, parts, part);
    std::free(rows);
    std::free(tables);

    return cache.keep(std::move(made));
}
