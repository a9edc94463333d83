// joint_pursuit: 20 images of 120 x 120, 16 orientations, L = 3, S = 1,
// h = 7, K = 50, overlap masks zero in the disc of radius h / 2 and, for
// orientations within 2 of the element's, in the band |along| <= 2h,
// |across| <= 2 of its direction.
#include <cmath>
#include <vector>

#include "bench/response_maps.h"
#include "bench/workload.h"
#include "pursuit/joint_pursuit.h"

namespace {

class JointPursuitWorkload : public bench::Workload {
public:
    JointPursuitWorkload() : pristine_(bench::makeResponseMaps(kN, kO, kX, kY, 3)), responses_(pristine_) {
        for (auto& m : responses_) responsePointers_.push_back(m.data());
        const int side = 4 * kH + 1, stampSide = 2 * kH + 1;
        masks_.assign(kO * kO, std::vector<double>(side * side, 1.0));
        for (int a = 0; a < kO; ++a) {
            const double theta = a * 3.1415926 / kO;
            for (int b = 0; b < kO; ++b) {
                const int apart = std::abs(a - b);
                const bool near = std::min(apart, kO - apart) <= 2;
                std::vector<double>& m = masks_[a + kO * b];
                for (int dy = -2 * kH; dy <= 2 * kH; ++dy) {
                    for (int dx = -2 * kH; dx <= 2 * kH; ++dx) {
                        const double along = dx * std::cos(theta) + dy * std::sin(theta);
                        const double across = -dx * std::sin(theta) + dy * std::cos(theta);
                        const bool disc = dx * dx + dy * dy <= (kH / 2.0) * (kH / 2.0);
                        const bool band = near && std::fabs(along) <= 2 * kH && std::fabs(across) <= 2;
                        if (disc || band) m[(dx + 2 * kH) + side * (dy + 2 * kH)] = 0.0;
                    }
                }
            }
        }
        for (auto& m : masks_) maskPointers_.push_back(m.data());
        stamps_.assign(kO, std::vector<double>(stampSide * stampSide));
        for (int o = 0; o < kO; ++o) {
            const double theta = o * 3.1415926 / kO;
            for (int dy = -kH; dy <= kH; ++dy) {
                for (int dx = -kH; dx <= kH; ++dx) {
                    const double across = -dx * std::sin(theta) + dy * std::cos(theta);
                    stamps_[o][(dx + kH) + stampSide * (dy + kH)] = std::exp(-across * across) - 0.1;
                }
            }
        }
        for (auto& s : stamps_) stampPointers_.push_back(s.data());
        for (int t = 0; t < kT; ++t) {
            key_.push_back(0.1 * t);
            weight_.push_back(1.0 + 0.5 * t);
            offset_.push_back(0.25 * t * t);
        }
        element_.assign(5, std::vector<double>(kK));
        canvases_.assign(kN + 1, std::vector<float>(kX * kY));
        for (int i = 1; i <= kN; ++i) canvasPointers_.push_back(canvases_[i].data());
    }

    void prepare() override {
        for (size_t m = 0; m < responses_.size(); ++m) responses_[m] = pristine_[m];
        for (auto& c : canvases_) std::fill(c.begin(), c.end(), 7.0f);
        for (auto& e : element_) std::fill(e.begin(), e.end(), -1.0);
    }

    void run() override {
        JointPursuitCall call = {};
        call.orientationCount = kO;
        call.positionShiftLimit = 3;
        call.orientationShiftLimit = 1;
        call.elementCount = kK;
        call.imageCount = kN;
        call.extentX = kX;
        call.extentY = kY;
        call.stampHalfSize = kH;
        call.calibrationLength = kT;
        call.responseMaps = {responsePointers_.data(), kN};
        call.overlapMasks = {maskPointers_.data(), kO};
        call.stamps = stampPointers_.data();
        call.calibrationWeight = weight_.data();
        call.calibrationKey = key_.data();
        call.calibrationOffset = offset_.data();
        call.elementOrientation = element_[0].data();
        call.elementX = element_[1].data();
        call.elementY = element_[2].data();
        call.elementWeight = element_[3].data();
        call.elementOffset = element_[4].data();
        call.commonCanvas = canvases_[0].data();
        call.canvases = canvasPointers_.data();
        jointPursuit(call);
    }

    uint64_t fingerprint() const override {
        uint64_t h = bench::kHashStart;
        for (const auto& e : element_) h = bench::hashBytes(h, e.data(), e.size() * sizeof(double));
        for (const auto& c : canvases_) h = bench::hashBytes(h, c.data(), c.size() * sizeof(float));
        for (const auto& m : responses_) h = bench::hashBytes(h, m.data(), m.size() * sizeof(float));
        return h;
    }

    // The responses read, the pooled, winner and total maps written and read.
    uint64_t bytes() const override { return (5ull * kN * kO + 2ull * kO) * kX * kY * 4; }

private:
    static constexpr int kN = 20, kO = 16, kX = 120, kY = 120, kH = 7, kK = 50, kT = 20;
    std::vector<std::vector<float>> pristine_, responses_, canvases_;
    std::vector<float*> responsePointers_, canvasPointers_;
    std::vector<std::vector<double>> masks_, stamps_, element_;
    std::vector<const double*> maskPointers_, stampPointers_;
    std::vector<double> key_, weight_, offset_;
};

}  // namespace

KERNELS_BENCH_WORKLOAD("joint_pursuit", "20 images 120 x 120, 16 orientations, L = 3, S = 1, h = 7, K = 50", 6.0,
                       JointPursuitWorkload);
