// render_model: K = 50 elements drawn into a 300 x 300 canvas, h = 7,
// 16 orientations, L = 3, S = 1; one run is 20 calls.
#include <cmath>
#include <random>
#include <vector>

#include "bench/response_maps.h"
#include "bench/workload.h"
#include "detect/render_model.h"

namespace {

// Times renderModel on one image, with oriented stamps and randomly placed elements that the
// constructor sets up from fixed seeds. It has no prepare of its own, so the canvas is zeroed here
// only at construction and then carries over from call to call. The fingerprint hashes the canvas
// as the last call of a run leaves it.
class RenderModelWorkload : public bench::Workload {
public:
    RenderModelWorkload() : responses_(bench::makeResponseMaps(1, kO, kX, kY, 5)) {
        for (auto& m : responses_) responsePointers_.push_back(m.data());
        const int side = 2 * kH + 1;
        for (int o = 0; o < kO; ++o) {
            const double theta = o * 3.1415926 / kO;
            std::vector<double> s(side * side);
            for (int dy = -kH; dy <= kH; ++dy) {
                for (int dx = -kH; dx <= kH; ++dx) {
                    const double across = -dx * std::sin(theta) + dy * std::cos(theta);
                    // Row by row, 15 values a row: (-7, -7) lands at index 0, the centre at 7 + 15
                    // * 7 = 112 and (7, 7) at 224.
                    s[(dx + kH) + side * (dy + kH)] = std::exp(-across * across) - 0.1;
                }
            }
            stamps_.push_back(s);
        }
        // The pointers come from the stored copies, since the local s ends with each pass of the
        // loop above.
        for (auto& s : stamps_) stampPointers_.push_back(s.data());
        std::mt19937 rng(9);
        // Positions run from 20 to 280. With 7 for the stamp and 3 for the shift limit that
        // reaches 10 to 290, inside the canvas. One range serves x and y because kX equals kY.
        std::uniform_int_distribution<int> o(0, kO - 1), p(20, kX - 20);
        for (int k = 0; k < kK; ++k) {
            orientation_.push_back(o(rng));
            x_.push_back(p(rng));
            y_.push_back(p(rng));
        }
        canvas_.assign(kX * kY, 0.0f);
        canvasPointers_.push_back(canvas_.data());
    }

    void run() override {
        RenderModelCall call = {};
        call.imageCount = 1;
        call.orientationCount = kO;
        call.positionShiftLimit = 3;
        call.orientationShiftLimit = 1;
        call.stampHalfSize = kH;
        call.elementCount = kK;
        call.displacementX = 0;
        call.displacementY = 0;
        call.image = 0;
        // With a single image, one double serves as a whole extent array, and both axes can share
        // it as long as the canvas is square.
        call.extentsX = &extent_;
        call.extentsY = &extent_;
        call.responseMaps = {responsePointers_.data(), 1};
        call.stamps = stampPointers_.data();
        call.canvases = canvasPointers_.data();
        call.elementOrientation = orientation_.data();
        call.elementX = x_.data();
        call.elementY = y_.data();
        for (int r = 0; r < kCallsPerRun; ++r) renderModel(call);
    }

    uint64_t fingerprint() const override {
        return bench::hashBytes(bench::kHashStart, canvas_.data(), canvas_.size() * sizeof(float));
    }

    // The canvas cleared and drawn, per call.
    uint64_t bytes() const override { return 2ull * kCallsPerRun * kX * kY * 4; }

private:
    static constexpr int kO = 16, kX = 300, kY = 300, kH = 7, kK = 50, kCallsPerRun = 20;
    // Has to agree with kX and kY, which size the canvas.
    const double extent_ = 300;
    std::vector<std::vector<float>> responses_;
    std::vector<const float*> responsePointers_;
    std::vector<std::vector<double>> stamps_;
    std::vector<const double*> stampPointers_;
    std::vector<double> orientation_, x_, y_;
    std::vector<float> canvas_;
    std::vector<float*> canvasPointers_;
};

}  // namespace

KERNELS_BENCH_WORKLOAD("render_model", "K = 50 on 300 x 300, h = 7, 20 calls a run", RenderModelWorkload);
