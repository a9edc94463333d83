// peak_pool: 20 images of 150 x 150, 16 orientations, L = 3, S = 1.
#include <vector>

#include "bench/response_maps.h"
#include "bench/workload.h"
#include "detect/peak_pool.h"

namespace {

// Times peakPool on synthetic float maps. The constructor allocates inputs and outputs and
// collects the pointer tables that run hands to the kernel. Between runs only the pooled maps are
// reset and only they are hashed, because the kernel receives the responses through const
// pointers.
class PeakPoolWorkload : public bench::Workload {
public:
    PeakPoolWorkload() : responses_(bench::makeResponseMaps(kN, kO, kX, kY, 7)) {
        pooled_.assign(responses_.size(), std::vector<float>(static_cast<size_t>(kX) * kY));
        // The pointers are collected once both sets of maps have their final size. Later code only
        // refills pooled_ in place, so no buffer moves under them.
        for (auto& m : responses_) responsePointers_.push_back(m.data());
        for (auto& m : pooled_) pooledPointers_.push_back(m.data());
        // One extent per image, stored as double because the call takes pointers to double; all 20
        // images share 150 x 150.
        extentsX_.assign(kN, kX);
        extentsY_.assign(kN, kY);
    }

    void prepare() override {
        for (auto& m : pooled_) std::fill(m.begin(), m.end(), 0.0f);
    }

    void run() override {
        PeakPoolCall call;
        call.imageCount = kN;
        call.extentsX = extentsX_.data();
        call.extentsY = extentsY_.data();
        call.orientationCount = kO;
        call.positionShiftLimit = 3;
        call.orientationShiftLimit = 1;
        call.responseMaps = {responsePointers_.data(), kN};
        call.pooledMaps = {pooledPointers_.data(), kN};
        peakPool(call);
    }

    uint64_t fingerprint() const override {
        uint64_t h = bench::kHashStart;
        for (const auto& m : pooled_) h = bench::hashBytes(h, m.data(), m.size() * sizeof(float));
        return h;
    }

    // The responses read, the pooled maps written.
    uint64_t bytes() const override { return 2ull * kN * kO * kX * kY * 4; }

private:
    static constexpr int kN = 20, kO = 16, kX = 150, kY = 150;
    std::vector<std::vector<float>> responses_, pooled_;
    std::vector<const float*> responsePointers_;
    std::vector<float*> pooledPointers_;
    std::vector<double> extentsX_, extentsY_;
};

}  // namespace

KERNELS_BENCH_WORKLOAD("peak_pool", "20 images 150 x 150, 16 orientations, L = 3, S = 1", PeakPoolWorkload);
