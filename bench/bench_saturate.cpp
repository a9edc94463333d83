// saturate: 20 images x 16 orientations of 150 x 150, s = 6. And the
// reference it is held to: a bare loop of std::exp over the values the
// transform hands to exp, with no transform around it (both columns of that
// row run the same loop; saturate's fast column should stay within 1.2 times
// its time).
#include <cmath>
#include <vector>

#include "bench/response_maps.h"
#include "bench/workload.h"
#include "maputil/saturate.h"

namespace {

constexpr int kN = 20, kO = 16, kX = 150, kY = 150;
constexpr double kLevel = 6.0;

class SaturateWorkload : public bench::Workload {
public:
    SaturateWorkload() : original_(bench::makeResponseMaps(kN, kO, kX, kY, 13)), maps_(original_) {
        for (auto& m : maps_) pointers_.push_back(m.data());
        extentsX_.assign(kN, kX);
        extentsY_.assign(kN, kY);
    }

    void prepare() override { maps_ = original_; }

    void run() override {
        SaturateCall call;
        call.imageCount = kN;
        call.extentsX = extentsX_.data();
        call.extentsY = extentsY_.data();
        call.orientationCount = kO;
        call.saturationLevel = kLevel;
        call.responseMaps = {pointers_.data(), kN};
        saturate(call);
    }

    uint64_t fingerprint() const override {
        uint64_t h = bench::kHashStart;
        for (const auto& m : maps_) h = bench::hashBytes(h, m.data(), m.size() * sizeof(float));
        return h;
    }

    // The maps read and written once.
    uint64_t bytes() const override { return 2ull * kN * kO * kX * kY * sizeof(float); }

private:
    std::vector<std::vector<float>> original_, maps_;
    std::vector<float*> pointers_;
    std::vector<double> extentsX_, extentsY_;
};

class BareExpWorkload : public bench::Workload {
public:
    BareExpWorkload() {
        // The arguments the transform passes to exp, t = (v * -2) / s, one
        // array per map as the maps are laid out.
        for (const auto& m : bench::makeResponseMaps(kN, kO, kX, kY, 13)) {
            std::vector<double> t(m.size());
            for (size_t k = 0; k < m.size(); ++k) t[k] = (static_cast<double>(m[k]) * -2.0) / kLevel;
            arguments_.push_back(t);
        }
        results_.assign(arguments_.size(), std::vector<float>(static_cast<size_t>(kX) * kY));
    }

    void run() override {
        for (size_t i = 0; i < arguments_.size(); ++i) {
            const double* t = arguments_[i].data();
            float* out = results_[i].data();
            const size_t n = arguments_[i].size();
            for (size_t k = 0; k < n; ++k) out[k] = static_cast<float>(std::exp(t[k]));
        }
    }

    uint64_t fingerprint() const override {
        uint64_t h = bench::kHashStart;
        for (const auto& m : results_) h = bench::hashBytes(h, m.data(), m.size() * sizeof(float));
        return h;
    }

private:
    std::vector<std::vector<double>> arguments_;
    std::vector<std::vector<float>> results_;
};

}  // namespace

KERNELS_BENCH_WORKLOAD("saturate", "20 x 16 maps 150 x 150, s = 6", SaturateWorkload);
KERNELS_BENCH_REFERENCE("saturate", "reference: bare std::exp over the same arguments", BareExpWorkload);
