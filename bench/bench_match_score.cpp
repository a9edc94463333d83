// match_score: 10 images of 300 x 300, 16 orientations, K = 50, f = 0.4.
#include <algorithm>
#include <random>
#include <vector>

#include "bench/response_maps.h"
#include "bench/workload.h"
#include "detect/match_score.h"
#include "tests/cpp/core/call_arrays.h"

namespace {

class MatchScoreWorkload : public bench::Workload {
public:
    MatchScoreWorkload() : arrays_(std::vector<int>(kN, kX), std::vector<int>(kN, kY), kO) {
        arrays_.pooled = bench::makeResponseMaps(kN, kO, kX, kY, 11);
        // A template of K elements spread over a square of +-40 around the
        // reference position, so that some elements leave the image near the
        // region's edges.
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> orientation(0, kO - 1), shift(-40, 40);
        std::uniform_real_distribution<double> weight(0.5, 2.0), offset(0.0, 1.0);
        for (int k = 0; k < kK; ++k) {
            arrays_.orientation.push_back(orientation(rng));
            arrays_.dx.push_back(shift(rng));
            arrays_.dy.push_back(shift(rng));
            arrays_.weight.push_back(weight(rng));
            arrays_.offset.push_back(offset(rng));
        }
        call_ = arrays_.call(0.4);
    }

    void prepare() override {
        for (auto& m : arrays_.scores) std::fill(m.begin(), m.end(), 0.0f);
    }

    void run() override {
        MatchScoreCall call = call_;
        matchScore(call);
    }

    uint64_t fingerprint() const override {
        uint64_t h = bench::kHashStart;
        for (const auto& m : arrays_.scores) h = bench::hashBytes(h, m.data(), m.size() * sizeof(float));
        h = bench::hashBytes(h, arrays_.peakScore.data(), arrays_.peakScore.size() * sizeof(float));
        h = bench::hashBytes(h, arrays_.peakX.data(), arrays_.peakX.size() * sizeof(double));
        return bench::hashBytes(h, arrays_.peakY.data(), arrays_.peakY.size() * sizeof(double));
    }

    // The pooled maps read once per element, the score maps read and written.
    uint64_t bytes() const override { return (1ull * kK + 2ull) * kN * kX * kY * 4; }

private:
    static constexpr int kN = 10, kO = 16, kX = 300, kY = 300, kK = 50;
    callarrays::MatchScoreArrays arrays_;
    MatchScoreCall call_ = {};
};

}  // namespace

KERNELS_BENCH_WORKLOAD("match_score", "10 images 300 x 300, 16 orientations, K = 50, f = 0.4",
                       MatchScoreWorkload);
