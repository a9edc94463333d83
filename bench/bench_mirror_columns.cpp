// mirror_columns: one matrix of 1000 x 1000.
#include <random>
#include <vector>

#include "bench/workload.h"
#include "maputil/mirror_columns.h"

namespace {

// Times mirrorColumns on a matrix of random 32-bit words; prepare clears only the output, which is
// also all that the fingerprint hashes.
class MirrorColumnsWorkload : public bench::Workload {
public:
    // mirrored_ takes its size from matrix_, so matrix_ has to stay declared first: members are
    // initialised in declaration order.
    MirrorColumnsWorkload() : matrix_(static_cast<size_t>(kR) * kC), mirrored_(matrix_.size()) {
        std::mt19937 rng(3);
        for (uint32_t& v : matrix_) v = rng();
    }

    void prepare() override { std::fill(mirrored_.begin(), mirrored_.end(), 0u); }

    void run() override {
        // The destination comes first, then the source.
        const MirrorColumnsCall call = {mirrored_.data(), matrix_.data(), kR, kC};
        mirrorColumns(call);
    }

    uint64_t fingerprint() const override {
        return bench::hashBytes(bench::kHashStart, mirrored_.data(), mirrored_.size() * sizeof(uint32_t));
    }

    // The matrix read, its mirror written.
    uint64_t bytes() const override { return 2ull * kR * kC * 4; }

private:
    static constexpr int kR = 1000, kC = 1000;
    std::vector<uint32_t> matrix_, mirrored_;
};

}  // namespace

KERNELS_BENCH_WORKLOAD("mirror_columns", "1000 x 1000", MirrorColumnsWorkload);
