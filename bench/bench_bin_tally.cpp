// bin_tally: 20 images x 16 orientations of 150 x 150 in double precision,
// margin 3, 240 bins of width s / 240 starting from zero, s = 6.
#include <vector>

#include "bench/response_maps.h"
#include "bench/workload.h"
#include "maputil/bin_tally.h"

namespace {

// Times binTally on synthetic maps widened to double. The constructor builds the maps once and
// keeps an untouched copy, and prepare puts maps and bins back to that start, since the call gets
// writable pointers to both. The fingerprint hashes the maps first and the bins after them, so a
// change in either alters it.
class BinTallyWorkload : public bench::Workload {
public:
    BinTallyWorkload() {
        for (const auto& m : bench::makeResponseMaps(kN, kO, kX, kY, 19)) original_.emplace_back(m.begin(), m.end());
        maps_ = original_;
        // Taken once, after maps_ has its final shape. The assignment in prepare copies equal
        // sizes into existing buffers, so these pointers stay valid.
        for (auto& m : maps_) pointers_.push_back(m.data());
        bins_.assign(kB, 0.0);
    }

    void prepare() override {
        maps_ = original_;
        std::fill(bins_.begin(), bins_.end(), 0.0);
    }

    void run() override {
        BinTallyCall call = {};
        call.imageCount = kN;
        call.orientationCount = kO;
        call.margin = 3;
        call.extentX = kX;
        call.extentY = kY;
        call.binCount = kB;
        // A double division, 6.0 / 240 = 0.025, so the bins together span 0 to 6.
        call.binWidth = kLevel / kB;
        call.saturationLevel = kLevel;
        call.responseMaps = {pointers_.data(), kN};
        call.bins = bins_.data();
        binTally(call);
    }

    uint64_t fingerprint() const override {
        uint64_t h = bench::kHashStart;
        for (const auto& m : maps_) h = bench::hashBytes(h, m.data(), m.size() * sizeof(double));
        return bench::hashBytes(h, bins_.data(), bins_.size() * sizeof(double));
    }

    // The maps read and written once.
    uint64_t bytes() const override { return 2ull * kN * kO * kX * kY * sizeof(double); }

private:
    static constexpr int kN = 20, kO = 16, kX = 150, kY = 150, kB = 240;
    static constexpr double kLevel = 6.0;
    std::vector<std::vector<double>> original_, maps_;
    std::vector<double*> pointers_;
    std::vector<double> bins_;
};

}  // namespace

KERNELS_BENCH_WORKLOAD("bin_tally", "20 x 16 maps 150 x 150 (double), m = 3, 240 bins", BinTallyWorkload);
