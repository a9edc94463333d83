#include "filter/window_correlation.h"

#include <cmath>

#include "core/scratch.h"
#include "core/worker_pool.h"
#include "filter/example_spectrum.h"
#include "filter/fft_plans.h"
#include "filter/tile_axis.h"

namespace {

// The longest window side and the most points of a tile the transforms take.
constexpr int32_t kLongestWindow = int32_t(1) << 28;
constexpr int64_t kLargestTile = int64_t(1) << 30;

struct Geometry {
    int64_t n1, n2;          // tile lengths
    int64_t v1, v2;          // windows per tile along each axis
    int64_t count1, count2;  // tiles along each axis
    int64_t windowRows, windowColumns;  // m - X + 1, n - Y + 1
    int64_t realFloats;      // a real tile's buffer
    int64_t spectrumFloats;  // a half spectrum's buffer
};

// Reads the image pixels of tile t, rounded to single; 0 past the image.
void loadTile(const WindowStatisticsCall& call, const Geometry& g, int64_t t, float* tile) {
    const int64_t m = call.rows, n = call.columns;
    const int64_t row0 = (t % g.count1) * g.v1, col0 = (t / g.count1) * g.v2;
    const int64_t inside = m - row0 < g.n1 ? m - row0 : g.n1;
    for (int64_t y = 0; y < g.n2; ++y) {
        float* out = tile + y * g.n1;
        int64_t x = 0;
        if (col0 + y < n) {
            const double* in = call.image + row0 + m * (col0 + y);
            for (; x < inside; ++x) out[x] = static_cast<float>(in[x]);
        }
        for (; x < g.n1; ++x) out[x] = 0.0f;
    }
}

// spectrum *= example, complex, in single precision.
void multiplySpectrum(float* __restrict spectrum, const float* __restrict example, int64_t complexCount) {
    for (int64_t k = 0; k < complexCount; ++k) {
        const float tr = spectrum[2 * k], ti = spectrum[2 * k + 1];
        const float er = example[2 * k], ei = example[2 * k + 1];
        spectrum[2 * k] = tr * er - ti * ei;
        spectrum[2 * k + 1] = tr * ei + ti * er;
    }
}

void storeProducts(const Geometry& g, int64_t t, const float* tile, double* products) {
    const int64_t row0 = (t % g.count1) * g.v1, col0 = (t / g.count1) * g.v2;
    const int64_t rowsKept = g.windowRows - row0 < g.v1 ? g.windowRows - row0 : g.v1;
    const int64_t colsKept = g.windowColumns - col0 < g.v2 ? g.windowColumns - col0 : g.v2;
    const double points = static_cast<double>(g.n1) * static_cast<double>(g.n2);
    for (int64_t y = 0; y < colsKept; ++y) {
        const float* in = tile + g.n1 * y;
        double* out = products + row0 + g.windowRows * (col0 + y);
        for (int64_t x = 0; x < rowsKept; ++x) out[x] = static_cast<double>(in[x]) / points;
    }
}

}  // namespace

bool windowCorrelationSums(const WindowStatisticsCall& call, double* products) {
    const int32_t X = call.windowRows, Y = call.windowColumns;
    // A tile holds at least 2X x 2Y points: beyond FFTW's int sizes, or
    // the memory of one tile, the call fails as out of memory.
    if (X > kLongestWindow || Y > kLongestWindow) return false;
    Geometry g;
    g.windowRows = static_cast<int64_t>(call.rows) - X + 1;
    g.windowColumns = static_cast<int64_t>(call.columns) - Y + 1;
    const TileAxis axis1 = overlappingTiles(static_cast<int32_t>(g.windowRows), X - 1);
    const TileAxis axis2 = overlappingTiles(static_cast<int32_t>(g.windowColumns), Y - 1);
    g.n1 = axis1.length;
    g.n2 = axis2.length;
    if (g.n1 * g.n2 > kLargestTile) return false;
    g.v1 = g.n1 - (X - 1);
    g.v2 = g.n2 - (Y - 1);
    g.count1 = axis1.count;
    g.count2 = axis2.count;
    g.realFloats = alignedFloats(g.n1 * g.n2);
    g.spectrumFloats = halfSpectrumFloats(g.n1, g.n2);
    const int64_t complexCount = (g.n1 / 2 + 1) * g.n2;

    const int64_t tiles = g.count1 * g.count2;
    const int64_t transformWork = g.n1 * g.n2 * static_cast<int64_t>(std::log2(static_cast<double>(g.n1 * g.n2)) + 1);
    const int32_t threads = threadsForJob(tiles, tiles * 2 * transformWork);
    // Scratch first: the host may raise here, and nothing is held yet.
    const int64_t perWorker = g.realFloats + g.spectrumFloats;
    float* block = scratchArray<float>(static_cast<size_t>(threads * perWorker + kAlignedFloats));
    float* workers = alignedStart(block);

    TilePlans plans;
    const float* example = nullptr;
    if (tilePlans(static_cast<int32_t>(g.n1), static_cast<int32_t>(g.n2), &plans)) {
        example = exampleSpectrum(call.example, X, Y, static_cast<int32_t>(g.n1), static_cast<int32_t>(g.n2), plans);
    }
    if (example == nullptr) {
        scratchFree(block);
        return false;
    }
    auto correlateTile = [&](int64_t t, int32_t worker) {
        float* tile = workers + worker * perWorker;
        float* spectrum = tile + g.realFloats;
        loadTile(call, g, t, tile);
        fftwf_execute_dft_r2c(plans.forward, tile, reinterpret_cast<fftwf_complex*>(spectrum));
        multiplySpectrum(spectrum, example, complexCount);
        fftwf_execute_dft_c2r(plans.inverse, reinterpret_cast<fftwf_complex*>(spectrum), tile);
        storeProducts(g, t, tile, products);
    };
    runChunks(threads, tiles, correlateTile);
    scratchFree(block);
    return true;
}
