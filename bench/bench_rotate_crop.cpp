// rotate_crop: a 250 x 250 patch from a 400 x 400 source at 0.3 rad.
#include <random>
#include <vector>

#include "bench/workload.h"
#include "maputil/rotate_crop.h"

namespace {

// Times rotateCrop on a source of random 32-bit words. The source is filled once, prepare
// overwrites the whole patch with one fixed value, and the fingerprint hashes the patch alone.
class RotateCropWorkload : public bench::Workload {
public:
    RotateCropWorkload() : source_(static_cast<size_t>(kSW) * kSH), patch_(static_cast<size_t>(kW) * kH) {
        std::mt19937 rng(9);
        for (uint32_t& v : source_) v = rng();
    }

    // With the same fill before each run, a pixel the kernel leaves unwritten hashes alike every
    // time.
    void prepare() override { std::fill(patch_.begin(), patch_.end(), 0xFFFFFFFFu); }

    void run() override {
        RotateCropCall call;
        call.patch = patch_.data();
        call.source = source_.data();
        // Both centres are half the extents. A patch corner lies about 177 from its centre, less
        // than 200, so the square fits in the source at any angle.
        call.sourceCentreX = 200;
        call.sourceCentreY = 200;
        call.patchCentreX = 125;
        call.patchCentreY = 125;
        call.patchExtentX = kW;
        call.patchExtentY = kH;
        call.sourceExtentX = kSW;
        call.sourceExtentY = kSH;
        call.angle = 0.3;
        rotateCrop(call);
    }

    uint64_t fingerprint() const override {
        return bench::hashBytes(bench::kHashStart, patch_.data(), patch_.size() * sizeof(uint32_t));
    }

    // The patch written, as much of the source read.
    uint64_t bytes() const override { return 2ull * kW * kH * 4; }

private:
    static constexpr int kW = 250, kH = 250, kSW = 400, kSH = 400;
    std::vector<uint32_t> source_, patch_;
};

}  // namespace

KERNELS_BENCH_WORKLOAD("rotate_crop", "250 x 250 from 400 x 400 at 0.3 rad", RotateCropWorkload);
