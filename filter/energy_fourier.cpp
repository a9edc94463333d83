#include "filter/energy_fourier.h"

#include <cmath>
#include <cstdint>

#include "core/scratch.h"
#include "core/worker_pool.h"
#include "filter/fft_plans.h"
#include "filter/kernel_spectra.h"

namespace {

// Tiles whose spectra are held at once: the memory of a call is bounded by
// a group, not by the image, and a group still gives every core work.
constexpr int64_t kTilesPerGroup = 64;

struct Geometry {
    int32_t n1, n2;          // tile lengths
    int32_t v1, v2;          // outputs per tile along each axis
    int32_t count1, count2;  // tiles along each axis
    int64_t realFloats;      // a real tile's buffer
    int64_t spectrumFloats;  // a half spectrum's buffer
};

// Reads tile t of the padded image, rounded to single; points past the
// padded image (X + 2h rows, Y + 2h columns) are 0.
void loadTile(const OrientedEnergyCall& call, const Geometry& g, int64_t t, float* tile) {
    const int64_t rows = static_cast<int64_t>(call.extentX) + 2 * call.halfWidth;
    const int64_t cols = static_cast<int64_t>(call.extentY) + 2 * call.halfWidth;
    const int64_t row0 = (t % g.count1) * g.v1, col0 = (t / g.count1) * g.v2;
    for (int64_t y = 0; y < g.n2; ++y) {
        float* out = tile + y * g.n1;
        const int64_t col = col0 + y;
        int64_t x = 0;
        if (col < cols) {
            const double* in = call.padded + row0 + call.paddedRows * col;
            const int64_t inside = rows - row0 < g.n1 ? rows - row0 : g.n1;
            for (; x < inside; ++x) out[x] = static_cast<float>(in[x]);
        }
        for (; x < g.n1; ++x) out[x] = 0.0f;
    }
}

// Values per block of the loops below: a fixed inner count that the
// compiler turns into vector instructions (each output is still the same
// products and sums in the same order).
constexpr int64_t kBlock = 8;

// Product of a tile's half spectrum with a kernel's, in single precision,
// over complexCount values rounded up to whole blocks (the buffers' padding
// holds them).
void multiplySpectra(const float* __restrict tile, const float* __restrict kernel, int64_t complexCount,
                     float* __restrict product) {
    for (int64_t i = 0; i < complexCount; i += kBlock) {
        float re[kBlock], im[kBlock];
        for (int64_t j = 0; j < kBlock; ++j) {
            const float tr = tile[2 * (i + j)], ti = tile[2 * (i + j) + 1];
            const float kr = kernel[2 * (i + j)], ki = kernel[2 * (i + j) + 1];
            re[j] = tr * kr - ti * ki;
            im[j] = tr * ki + ti * kr;
        }
        for (int64_t j = 0; j < kBlock; ++j) {
            product[2 * (i + j)] = re[j];
            product[2 * (i + j) + 1] = im[j];
        }
    }
}

// out = a^2 + b^2, or out + (a^2 + b^2) when `add`.
void squares(const float* __restrict a, const float* __restrict b, int64_t count, bool add, float* __restrict out) {
    int64_t x = 0;
    if (add) {
        for (; x + kBlock <= count; x += kBlock) {
            for (int64_t j = 0; j < kBlock; ++j) out[x + j] = out[x + j] + (a[x + j] * a[x + j] + b[x + j] * b[x + j]);
        }
        for (; x < count; ++x) out[x] = out[x] + (a[x] * a[x] + b[x] * b[x]);
    } else {
        for (; x + kBlock <= count; x += kBlock) {
            for (int64_t j = 0; j < kBlock; ++j) out[x + j] = a[x + j] * a[x + j] + b[x + j] * b[x + j];
        }
        for (; x < count; ++x) out[x] = a[x] * a[x] + b[x] * b[x];
    }
}

// The energy of the kept outputs of tile t for one scale: written for the
// first scale, added to the map for the others.
void storeEnergy(const OrientedEnergyCall& call, const Geometry& g, int64_t t, const float* a, const float* b,
                 bool first, float* map) {
    const int32_t h = call.halfWidth;
    const int64_t row0 = (t % g.count1) * g.v1, col0 = (t / g.count1) * g.v2;
    const int64_t rowsKept = call.extentX - row0 < g.v1 ? call.extentX - row0 : g.v1;
    const int64_t colsKept = call.extentY - col0 < g.v2 ? call.extentY - col0 : g.v2;
    for (int64_t y = 0; y < colsKept; ++y) {
        const float* ay = a + 2 * h + g.n1 * (2 * h + y);
        const float* by = b + 2 * h + g.n1 * (2 * h + y);
        squares(ay, by, rowsKept, !first, map + row0 + static_cast<int64_t>(call.extentX) * (col0 + y));
    }
}

}  // namespace

bool fourierEnergy(const OrientedEnergyCall& call) {
    const int32_t h = call.halfWidth, O = call.orientationCount, ns = call.scaleCount;
    const TileAxis axis1 = tileAxis(call.extentX, h), axis2 = tileAxis(call.extentY, h);
    Geometry g;
    g.n1 = axis1.length;
    g.n2 = axis2.length;
    g.v1 = g.n1 - 2 * h;
    g.v2 = g.n2 - 2 * h;
    g.count1 = axis1.count;
    g.count2 = axis2.count;
    g.realFloats = alignedFloats(static_cast<int64_t>(g.n1) * g.n2);
    g.spectrumFloats = kernelSpectrumFloats(g.n1, g.n2);
    const int64_t complexCount = (static_cast<int64_t>(g.n1) / 2 + 1) * g.n2;

    TilePlans plans;
    if (!tilePlans(g.n1, g.n2, &plans)) return false;
    const float* kernels = kernelSpectra(call, g.n1, g.n2);
    if (kernels == nullptr) return false;

    const int64_t tiles = static_cast<int64_t>(g.count1) * g.count2;
    const int64_t groupTiles = tiles < kTilesPerGroup ? tiles : kTilesPerGroup;
    const int64_t transformWork =
        static_cast<int64_t>(g.n1) * g.n2 * static_cast<int64_t>(std::log2(static_cast<double>(g.n1) * g.n2) + 1);
    const int32_t threads = threadsForJob(groupTiles * O, groupTiles * O * ns * 2 * transformWork);
    // The spectra of one group of tiles, then per worker a real tile and the
    // two responses (the first real buffer also takes the tile being loaded)
    // and a product.
    const int64_t perWorker = 2 * g.realFloats + g.spectrumFloats;
    float* block = scratchArray<float>(static_cast<size_t>(groupTiles * g.spectrumFloats + threads * perWorker +
                                                           kAlignedFloats));
    float* spectra = alignedStart(block);
    float* workers = spectra + groupTiles * g.spectrumFloats;

    int64_t first = 0;  // the group's first tile
    auto transformTile = [&](int64_t i, int32_t worker) {
        float* tile = workers + worker * perWorker;
        loadTile(call, g, first + i, tile);
        fftwf_execute_dft_r2c(plans.forward, tile, reinterpret_cast<fftwf_complex*>(spectra + i * g.spectrumFloats));
    };
    const int64_t kernelCount = static_cast<int64_t>(O) * ns;
    auto filterTile = [&](int64_t chunk, int32_t worker) {
        const int64_t i = chunk / O, t = first + i;
        const int32_t o = static_cast<int32_t>(chunk % O);
        float* a = workers + worker * perWorker;
        float* b = a + g.realFloats;
        float* product = b + g.realFloats;
        const float* spectrum = spectra + i * g.spectrumFloats;
        for (int32_t k = 0; k < ns; ++k) {
            const int64_t q = o + static_cast<int64_t>(O) * k;
            multiplySpectra(spectrum, kernels + q * g.spectrumFloats, complexCount, product);
            fftwf_execute_dft_c2r(plans.inverse, reinterpret_cast<fftwf_complex*>(product), a);
            multiplySpectra(spectrum, kernels + (kernelCount + q) * g.spectrumFloats, complexCount, product);
            fftwf_execute_dft_c2r(plans.inverse, reinterpret_cast<fftwf_complex*>(product), b);
            storeEnergy(call, g, t, a, b, k == 0, call.energyMaps[o]);
        }
    };
    for (; first < tiles; first += groupTiles) {
        const int64_t count = tiles - first < groupTiles ? tiles - first : groupTiles;
        runChunks(threads, count, transformTile);
        runChunks(threads, count * O, filterTile);
    }
    scratchFree(block);
    return true;
}
