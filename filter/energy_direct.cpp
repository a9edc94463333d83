/*
 * Computes oriented energy by direct summation in single precision: each padded image window is
 * multiplied by the real and imaginary kernels, and the squares of both sums are added over the
 * scales into one map per orientation. The image and the flipped kernels are prepared once and
 * then only read by the chunks. A chunk covers one orientation and one block of columns, so no two
 * chunks write the same output, and each worker has its own pair of sum rows.
 */
#include "filter/energy_direct.h"

#include <cstdint>

#include "core/scratch.h"
#include "core/worker_pool.h"

namespace {

// Columns of the maps per chunk.
constexpr int32_t kColumnsPerChunk = 16;

// Outputs per block of the inner loop: a fixed count the compiler turns into
// vector instructions (each output still takes its products in tap order).
constexpr int32_t kBlock = 8;

// a[x] += p[x] kr and b[x] += p[x] ki for x < count.
void addTap(const float* __restrict p, float kr, float ki, int32_t count, float* __restrict a, float* __restrict b) {
    // The restrict pointers require that p, a and b do not overlap. The second loop takes the
    // outputs left over when count is not a multiple of kBlock: for count = 19, x = 16 to 18.
    int32_t x = 0;
    for (; x + kBlock <= count; x += kBlock) {
        for (int32_t j = 0; j < kBlock; ++j) {
            a[x + j] = a[x + j] + p[x + j] * kr;
            b[x + j] = b[x + j] + p[x + j] * ki;
        }
    }
    for (; x < count; ++x) {
        a[x] = a[x] + p[x] * kr;
        b[x] = b[x] + p[x] * ki;
    }
}

}  // namespace

void directEnergy(const OrientedEnergyCall& call) {
    const int32_t X = call.extentX, Y = call.extentY, h = call.halfWidth;
    const int32_t O = call.orientationCount, ns = call.scaleCount;
    const int32_t taps = 2 * h + 1;
    const int64_t rows = static_cast<int64_t>(X) + 2 * h, cols = static_cast<int64_t>(Y) + 2 * h;
    const int64_t tapCount = static_cast<int64_t>(taps) * taps;
    const int64_t kernelCount = static_cast<int64_t>(O) * ns;
    const int64_t blocks = (Y + kColumnsPerChunk - 1) / kColumnsPerChunk;
    const int32_t threads = threadsForJob(blocks * O, static_cast<int64_t>(X) * Y * kernelCount * tapCount * 4);

    // The image and the flipped kernels in single: tap (i, j) of the flipped
    // kernel multiplies padded pixel (x + i, y + j) for output (x, y).
    float* image = scratchArray<float>(static_cast<size_t>(rows * cols));
    // The copy is packed to rows values per column, while the source steps by paddedRows, so the
    // two strides must not be mixed.
    for (int64_t y = 0; y < cols; ++y) {
        for (int64_t x = 0; x < rows; ++x) image[x + rows * y] = static_cast<float>(call.padded[x + call.paddedRows * y]);
    }
    float* flipped = scratchArray<float>(static_cast<size_t>(2 * kernelCount * tapCount));
    for (int64_t q = 0; q < kernelCount; ++q) {
        for (int64_t t = 0; t < tapCount; ++t) {
            // Reading the taps backwards flips both axes at once: with 3 x 3 taps, t = 1, tap (1,
            // 0), takes source tap 7, which is (1, 2). Real taps fill slot 2q and imaginary taps
            // slot 2q + 1.
            flipped[2 * q * tapCount + t] = static_cast<float>(call.kernelsReal[q * tapCount + tapCount - 1 - t]);
            flipped[(2 * q + 1) * tapCount + t] = static_cast<float>(call.kernelsImag[q * tapCount + tapCount - 1 - t]);
        }
    }
    float* sums = scratchArray<float>(static_cast<size_t>(threads) * 2 * X);

    auto block = [&](int64_t chunk, int32_t worker) {
        // Orientation varies fastest over the chunks: with O = 4, chunk 6 is orientation 2,
        // columns 16 to 31, cut off at Y.
        const int32_t o = static_cast<int32_t>(chunk % O);
        const int64_t firstColumn = (chunk / O) * kColumnsPerChunk;
        const int64_t lastColumn = firstColumn + kColumnsPerChunk < Y ? firstColumn + kColumnsPerChunk : Y;
        float* a = sums + static_cast<int64_t>(worker) * 2 * X;
        float* b = a + X;
        float* map = call.energyMaps[o];
        for (int64_t y = firstColumn; y < lastColumn; ++y) {
            float* out = map + static_cast<int64_t>(X) * y;
            for (int32_t k = 0; k < ns; ++k) {
                const float* re = flipped + 2 * (o + static_cast<int64_t>(O) * k) * tapCount;
                const float* im = re + tapCount;
                for (int32_t x = 0; x < X; ++x) a[x] = b[x] = 0.0f;
                for (int32_t j = 0; j < taps; ++j) {
                    for (int32_t i = 0; i < taps; ++i) {
                        const float kr = re[i + taps * j], ki = im[i + taps * j];
                        // One tap is applied to a whole output column at a time. The last pixel
                        // read is i + X - 1, at most X + 2h - 1, which is still inside the padded
                        // column.
                        addTap(image + i + rows * (y + j), kr, ki, X, a, b);
                    }
                }
                // The first scale assigns, so whatever the map held before does not matter; later
                // scales add to it. With no scales the map is left untouched.
                if (k == 0) {
                    for (int32_t x = 0; x < X; ++x) out[x] = a[x] * a[x] + b[x] * b[x];
                } else {
                    for (int32_t x = 0; x < X; ++x) out[x] = out[x] + (a[x] * a[x] + b[x] * b[x]);
                }
            }
        }
    };
    runChunks(threads, blocks * O, block);
    scratchFree(sums);
    scratchFree(flipped);
    scratchFree(image);
}
