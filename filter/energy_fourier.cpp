#include "filter/energy_fourier.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/scratch.h"
#include "core/worker_pool.h"
#include "filter/energy_tiles.h"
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
    int64_t wholeFloats;     // a whole spectrum's (or a complex tile's) buffer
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

// product[u] = spectrum[u] * kernel[u] for count complex values, in single.
void multiplyRun(const float* __restrict spectrum, const float* __restrict kernel, int64_t count,
                 float* __restrict product) {
    int64_t u = 0;
    for (; u + kBlock <= count; u += kBlock) {
        for (int64_t j = 0; j < kBlock; ++j) {
            const float sr = spectrum[2 * (u + j)], si = spectrum[2 * (u + j) + 1];
            const float kr = kernel[2 * (u + j)], ki = kernel[2 * (u + j) + 1];
            product[2 * (u + j)] = sr * kr - si * ki;
            product[2 * (u + j) + 1] = sr * ki + si * kr;
        }
    }
    for (; u < count; ++u) {
        const float sr = spectrum[2 * u], si = spectrum[2 * u + 1], kr = kernel[2 * u], ki = kernel[2 * u + 1];
        product[2 * u] = sr * kr - si * ki;
        product[2 * u + 1] = sr * ki + si * kr;
    }
}

// The product of a real tile's whole spectrum with a kernel's, in single
// precision. The tile's spectrum is read from its half: at column v, rows
// u < n1/2 + 1 are stored, the others are the conjugates of rows n1 - u of
// column (n2 - v) mod n2.
void multiplyWholeSpectrum(const Geometry& g, const float* __restrict half, const float* __restrict kernel,
                           float* __restrict product) {
    const int64_t n1 = g.n1, stored = n1 / 2 + 1;
    for (int64_t v = 0; v < g.n2; ++v) {
        const float* column = half + 2 * stored * v;
        const float* mirror = half + 2 * stored * ((g.n2 - v) % g.n2);
        const float* k = kernel + 2 * n1 * v;
        float* out = product + 2 * n1 * v;
        multiplyRun(column, k, stored, out);
        for (int64_t u = stored; u < n1; ++u) {
            const float sr = mirror[2 * (n1 - u)], si = -mirror[2 * (n1 - u) + 1];
            const float kr = k[2 * u], ki = k[2 * u + 1];
            out[2 * u] = sr * kr - si * ki;
            out[2 * u + 1] = sr * ki + si * kr;
        }
    }
}

// out = re^2 + im^2 of count interleaved complex values, or out + that when `add`.
void squares(const float* __restrict z, int64_t count, bool add, float* __restrict out) {
    int64_t x = 0;
    if (add) {
        for (; x + kBlock <= count; x += kBlock) {
            for (int64_t j = 0; j < kBlock; ++j) {
                const float a = z[2 * (x + j)], b = z[2 * (x + j) + 1];
                out[x + j] = out[x + j] + (a * a + b * b);
            }
        }
        for (; x < count; ++x) out[x] = out[x] + (z[2 * x] * z[2 * x] + z[2 * x + 1] * z[2 * x + 1]);
    } else {
        for (; x + kBlock <= count; x += kBlock) {
            for (int64_t j = 0; j < kBlock; ++j) {
                const float a = z[2 * (x + j)], b = z[2 * (x + j) + 1];
                out[x + j] = a * a + b * b;
            }
        }
        for (; x < count; ++x) out[x] = z[2 * x] * z[2 * x] + z[2 * x + 1] * z[2 * x + 1];
    }
}

// The energy of the kept outputs of tile t for one scale, from the complex
// response z: written for the first scale, added to the map for the others.
void storeEnergy(const OrientedEnergyCall& call, const Geometry& g, int64_t t, const float* z, bool first,
                 float* map) {
    const int32_t h = call.halfWidth;
    const int64_t row0 = (t % g.count1) * g.v1, col0 = (t / g.count1) * g.v2;
    const int64_t rowsKept = call.extentX - row0 < g.v1 ? call.extentX - row0 : g.v1;
    const int64_t colsKept = call.extentY - col0 < g.v2 ? call.extentY - col0 : g.v2;
    for (int64_t y = 0; y < colsKept; ++y) {
        const float* zy = z + 2 * (2 * h + g.n1 * (2 * h + y));
        squares(zy, rowsKept, !first, map + row0 + static_cast<int64_t>(call.extentX) * (col0 + y));
    }
}

}  // namespace

bool fourierEnergy(const OrientedEnergyCall& call) {
    const int32_t h = call.halfWidth, O = call.orientationCount, ns = call.scaleCount;
    const EnergyTiles tiling = energyTiles(call.extentX, call.extentY, h);
    const TileAxis axis1 = tiling.rows, axis2 = tiling.columns;
    Geometry g;
    g.n1 = axis1.length;
    g.n2 = axis2.length;
    g.v1 = g.n1 - 2 * h;
    g.v2 = g.n2 - 2 * h;
    g.count1 = axis1.count;
    g.count2 = axis2.count;
    g.realFloats = alignedFloats(static_cast<int64_t>(g.n1) * g.n2);
    g.spectrumFloats = halfSpectrumFloats(g.n1, g.n2);
    g.wholeFloats = kernelSpectrumFloats(g.n1, g.n2);

    TilePlans plans;
    if (!tilePlans(g.n1, g.n2, &plans)) return false;
    const float* kernels = kernelSpectra(call, g.n1, g.n2);
    if (kernels == nullptr) return false;

    const int64_t tiles = static_cast<int64_t>(g.count1) * g.count2;
    const int64_t groupTiles = tiles < kTilesPerGroup ? tiles : kTilesPerGroup;
    const int64_t transformWork =
        static_cast<int64_t>(g.n1) * g.n2 * static_cast<int64_t>(std::log2(static_cast<double>(g.n1) * g.n2) + 1);
    const int32_t threads = threadsForJob(groupTiles * O, groupTiles * O * ns * 2 * transformWork);
    // The half spectra of one group of tiles, then per worker a real tile or
    // a whole product (transformed in place into the complex response).
    const int64_t perWorker = std::max(g.realFloats, g.wholeFloats);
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
    auto filterTile = [&](int64_t chunk, int32_t worker) {
        const int64_t i = chunk / O, t = first + i;
        const int32_t o = static_cast<int32_t>(chunk % O);
        float* product = workers + worker * perWorker;
        const float* spectrum = spectra + i * g.spectrumFloats;
        for (int32_t k = 0; k < ns; ++k) {
            const int64_t q = o + static_cast<int64_t>(O) * k;
            multiplyWholeSpectrum(g, spectrum, kernels + q * g.wholeFloats, product);
            fftwf_complex* z = reinterpret_cast<fftwf_complex*>(product);
            fftwf_execute_dft(plans.complexInverse, z, z);
            storeEnergy(call, g, t, product, k == 0, call.energyMaps[o]);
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
