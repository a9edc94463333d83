// joint_pursuit: 20 images of 120 x 120, 16 orientations, L = 3, S = 1,
// h = 7, K = 50, overlap masks zero in the disc of radius h / 2 and, for
// orientations within 2 of the element's, in the band |along| <= 2h,
// |across| <= 2 of its direction (callarrays::removedByWorkloadMask).
#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/response_maps.h"
#include "bench/workload.h"
#include "pursuit/joint_pursuit.h"
#include "tests/cpp/core/call_arrays.h"

namespace {

// Times jointPursuit on a synthetic problem whose masks, stamps and lookup table are built once in
// the constructor. Before a run, prepare restores the responses, resets the outputs and builds the
// call that run passes on, so it has to come first. The fingerprint covers elements, canvases and
// responses, in that order.
class JointPursuitWorkload : public bench::Workload {
public:
    JointPursuitWorkload() : pristine_(bench::makeResponseMaps(kN, kO, kX, kY, 3)), arrays_({kN, kO, 3, 1, kH, kK, kX, kY}) {
        // Visits each ordered orientation pair and each offset from -14 to 14 on both axes. Only
        // zeros are written; the other entries keep the value arrays_ was built with.
        for (int a = 0; a < kO; ++a) {
            for (int b = 0; b < kO; ++b) {
                for (int dy = -2 * kH; dy <= 2 * kH; ++dy) {
                    for (int dx = -2 * kH; dx <= 2 * kH; ++dx) {
                        if (callarrays::removedByWorkloadMask(kO, kH, a, b, dx, dy)) arrays_.mask(a, b, dx, dy) = 0.0;
                    }
                }
            }
        }
        const int stampSide = 2 * kH + 1;
        for (int o = 0; o < kO; ++o) {
            const double theta = o * 3.1415926 / kO;
            for (int dy = -kH; dy <= kH; ++dy) {
                for (int dx = -kH; dx <= kH; ++dx) {
                    // Signed distance from the line through the stamp's centre at angle theta. On
                    // the line the stamp is 1 - 0.1 = 0.9; two pixels off it is exp(-4) - 0.1,
                    // about -0.08, so a bright ridge gets negative flanks.
                    const double across = -dx * std::sin(theta) + dy * std::cos(theta);
                    arrays_.stamps[o][(dx + kH) + stampSide * (dy + kH)] = std::exp(-across * across) - 0.1;
                }
            }
        }
        // Twenty table rows with rising keys: t = 4 appends key 0.4, weight 3.0 and offset 4.0.
        for (int t = 0; t < kT; ++t) {
            arrays_.key.push_back(0.1 * t);
            arrays_.weight.push_back(1.0 + 0.5 * t);
            arrays_.offset.push_back(0.25 * t * t);
        }
    }

    void prepare() override {
        for (size_t m = 0; m < arrays_.responses.size(); ++m) {
            std::copy(pristine_[m].begin(), pristine_[m].end(), arrays_.responses[m].begin());
        }
        // Fixed fill values, so an entry the kernel leaves unwritten hashes alike after every run.
        for (auto& c : arrays_.canvases) std::fill(c.begin(), c.end(), 7.0f);
        for (auto& e : arrays_.elements) std::fill(e.begin(), e.end(), -1.0);
        call_ = arrays_.call();
    }

    void run() override { jointPursuit(call_); }

    uint64_t fingerprint() const override {
        uint64_t h = bench::kHashStart;
        for (const auto& e : arrays_.elements) h = bench::hashBytes(h, e.data(), e.size() * sizeof(double));
        for (const auto& c : arrays_.canvases) h = bench::hashBytes(h, c.data(), c.size() * sizeof(float));
        for (const auto& m : arrays_.responses) h = bench::hashBytes(h, m.data(), m.size() * sizeof(float));
        return h;
    }

    // The responses read, the pooled, winner and total maps written and read.
    uint64_t bytes() const override { return (5ull * kN * kO + 2ull * kO) * kX * kY * 4; }

private:
    static constexpr int kN = 20, kO = 16, kX = 120, kY = 120, kH = 7, kK = 50, kT = 20;
    std::vector<std::vector<float>> pristine_;
    callarrays::PursuitArrays arrays_;
    JointPursuitCall call_ = {};
};

}  // namespace

KERNELS_BENCH_WORKLOAD("joint_pursuit", "20 images 120 x 120, 16 orientations, L = 3, S = 1, h = 7, K = 50",
                       JointPursuitWorkload);
