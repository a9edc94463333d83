// match_score: 10 images of 300 x 300, 16 orientations, K = 50, f = 0.4.
#include <random>
#include <vector>

#include "bench/response_maps.h"
#include "bench/workload.h"
#include "detect/match_score.h"

namespace {

class MatchScoreWorkload : public bench::Workload {
public:
    MatchScoreWorkload() : pooled_(bench::makeResponseMaps(kN, kO, kX, kY, 11)) {
        for (auto& m : pooled_) pooledPointers_.push_back(m.data());
        scores_.assign(kN, std::vector<float>(static_cast<size_t>(kX) * kY));
        for (auto& m : scores_) scorePointers_.push_back(m.data());
        extentsX_.assign(kN, kX);
        extentsY_.assign(kN, kY);
        // A template of K elements spread over a square of +-40 around the
        // reference position, so that some elements leave the image near the
        // region's edges.
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> orientation(0, kO - 1), shift(-40, 40);
        std::uniform_real_distribution<double> weight(0.5, 2.0), offset(0.0, 1.0);
        for (int k = 0; k < kK; ++k) {
            orientation_.push_back(orientation(rng));
            dx_.push_back(shift(rng));
            dy_.push_back(shift(rng));
            weight_.push_back(weight(rng));
            offset_.push_back(offset(rng));
        }
        peakScore_.assign(kN, 0.0f);
        peakX_.assign(kN, 0.0);
        peakY_.assign(kN, 0.0);
    }

    void prepare() override {
        for (auto& m : scores_) std::fill(m.begin(), m.end(), 0.0f);
    }

    void run() override {
        MatchScoreCall call = {};
        call.imageCount = kN;
        call.orientationCount = kO;
        call.elementCount = kK;
        call.extentsX = extentsX_.data();
        call.extentsY = extentsY_.data();
        call.elementOrientation = orientation_.data();
        call.elementDx = dx_.data();
        call.elementDy = dy_.data();
        call.elementWeight = weight_.data();
        call.elementOffset = offset_.data();
        call.pooledMaps = {pooledPointers_.data(), kN};
        call.scoreMaps = scorePointers_.data();
        call.peakScore = peakScore_.data();
        call.peakX = peakX_.data();
        call.peakY = peakY_.data();
        call.searchFraction = 0.4;
        matchScore(call);
    }

    uint64_t fingerprint() const override {
        uint64_t h = bench::kHashStart;
        for (const auto& m : scores_) h = bench::hashBytes(h, m.data(), m.size() * sizeof(float));
        h = bench::hashBytes(h, peakScore_.data(), peakScore_.size() * sizeof(float));
        h = bench::hashBytes(h, peakX_.data(), peakX_.size() * sizeof(double));
        return bench::hashBytes(h, peakY_.data(), peakY_.size() * sizeof(double));
    }

    // The pooled maps read once per element, the score maps read and written.
    uint64_t bytes() const override { return (1ull * kK + 2ull) * kN * kX * kY * 4; }

private:
    static constexpr int kN = 10, kO = 16, kX = 300, kY = 300, kK = 50;
    std::vector<std::vector<float>> pooled_, scores_;
    std::vector<const float*> pooledPointers_;
    std::vector<float*> scorePointers_;
    std::vector<double> extentsX_, extentsY_, orientation_, dx_, dy_, weight_, offset_, peakX_, peakY_;
    std::vector<float> peakScore_;
};

}  // namespace

KERNELS_BENCH_WORKLOAD("match_score", "10 images 300 x 300, 16 orientations, K = 50, f = 0.4", 6.0,
                       MatchScoreWorkload);
