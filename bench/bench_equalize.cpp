// equalize_f32 and equalize_f64: 16 maps of 300 x 300 (one image's
// orientations), hx = hy = 10, margin 3, floor fraction 0.05; and one image
// of 1000 x 1000, whose maps no core's caches hold (the size from which a
// call is split across threads).
#include <vector>

#include "bench/response_maps.h"
#include "bench/workload.h"
#include "equalize/equalize_local_energy.h"

namespace {

template <class T, int kX = 300, int kY = 300>
class EqualizeWorkload : public bench::Workload {
public:
    EqualizeWorkload() {
        for (const auto& m : bench::makeResponseMaps(1, kM, kX, kY, 31)) original_.emplace_back(m.begin(), m.end());
        maps_ = original_;
        for (auto& m : maps_) pointers_.push_back(m.data());
    }

    void prepare() override { maps_ = original_; }

    void run() override {
        EqualizeCall<T> call = {};
        call.extentX = kX;
        call.extentY = kY;
        call.mapCount = kM;
        call.margin = 3;
        call.halfWindowX = 10;
        call.halfWindowY = 10;
        call.floorFraction = 0.05;
        call.maps = {pointers_.data(), kM};
        equalizeLocalEnergy(call);
    }

    uint64_t fingerprint() const override {
        uint64_t h = bench::kHashStart;
        for (const auto& m : maps_) h = bench::hashBytes(h, m.data(), m.size() * sizeof(T));
        return h;
    }

    // The maps read twice and written once, three tables written and read.
    uint64_t bytes() const override { return (3ull * kM + 6ull) * kX * kY * sizeof(T); }

private:
    static constexpr int kM = 16;
    std::vector<std::vector<T>> original_, maps_;
    std::vector<T*> pointers_;
};

using EqualizeSingle = EqualizeWorkload<float>;
using EqualizeDouble = EqualizeWorkload<double>;
using EqualizeSingleLarge = EqualizeWorkload<float, 1000, 1000>;

}  // namespace

KERNELS_BENCH_WORKLOAD("equalize_f32", "16 maps 300 x 300, hx = hy = 10, margin 3", EqualizeSingle);
KERNELS_BENCH_WORKLOAD("equalize_f64", "16 maps 300 x 300, hx = hy = 10, margin 3", EqualizeDouble);
KERNELS_BENCH_WORKLOAD("equalize_f32", "16 maps 1000 x 1000, hx = hy = 10, margin 3",
                       EqualizeSingleLarge);
