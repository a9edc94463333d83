// oriented_energy's two ways of convolving, timed against each other in the
// same run (not a test): the Fourier tiles and the direct sums on the levels
// of a 512 x 512 photograph's default pyramid (scales 2^((-4:5)/4) of a
// 75 x 75 model, level sizes round(512 / s)) and on one 2000 x 2000 image,
// for half widths h and thread counts given on the command line.
//
//   bench_filter_methods [--rounds N] [--h 4,6,8] [--threads 1,2,4,8] [--orientations 8]
//                        [--no-direct-large] [--fourier-only]
//
// Each round runs the variants one after the other (Fourier, direct), so a
// machine whose load drifts slows both alike; the medians and their ratio
// are printed. Pin it with taskset on a shared machine.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/call_settings.h"
#include "core/worker_pool.h"
#include "filter/oriented_energy.h"

namespace {

std::vector<int> listOf(const char* text) {
    std::vector<int> values;
    for (const char* p = text; *p != '\0';) {
        values.push_back(std::atoi(p));
        while (*p != '\0' && *p != ',') ++p;
        if (*p == ',') ++p;
    }
    return values;
}

struct Workload {
    std::string name;
    std::vector<std::pair<int, int>> sizes;  // the images of one run
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5, O = 8;
    bool directLarge = true, directPyramid = true;
    std::vector<int> halfWidths = {4, 6, 8}, threadCounts = {1, 2, 4, 8};
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--rounds" && a + 1 < argc) rounds = std::atoi(argv[++a]);
        else if (arg == "--h" && a + 1 < argc) halfWidths = listOf(argv[++a]);
        else if (arg == "--threads" && a + 1 < argc) threadCounts = listOf(argv[++a]);
        else if (arg == "--orientations" && a + 1 < argc) O = std::atoi(argv[++a]);
        else if (arg == "--no-direct-large") directLarge = false;
        else if (arg == "--fourier-only") directLarge = directPyramid = false;
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    Workload pyramid = {"512 x 512 pyramid", {}};
    for (int k = -4; k <= 5; ++k) {
        const int side = static_cast<int>(std::lround(512.0 / std::pow(2.0, k / 4.0)));
        pyramid.sizes.push_back({side, side});
    }
    const Workload large = {"2000 x 2000", {{2000, 2000}}};

    std::printf("%-18s %2s %7s %12s %12s %8s\n", "workload", "h", "threads", "fourier ms", "direct ms", "dir/fft");
    for (const int h : halfWidths) {
        const int taps = 2 * h + 1;
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::vector<double> re(static_cast<size_t>(taps) * taps * O), im(re.size());
        for (size_t k = 0; k < re.size(); ++k) {
            re[k] = value(rng);
            im[k] = value(rng);
        }
        for (const Workload* w : std::vector<const Workload*>{&pyramid, &large}) {
            std::vector<std::vector<double>> images;
            std::vector<std::vector<std::vector<float>>> maps;
            for (const auto& s : w->sizes) {
                images.emplace_back(static_cast<size_t>(s.first + 2 * h) * (s.second + 2 * h));
                for (double& v : images.back()) v = value(rng);
                maps.emplace_back(static_cast<size_t>(O), std::vector<float>(static_cast<size_t>(s.first) * s.second));
            }
            for (const int threads : threadCounts) {
                setCallThreadCount(threads);
                const bool withDirect = w == &pyramid ? directPyramid : directLarge;
                std::vector<double> fourier, direct;
                for (int r = 0; r < rounds + 1; ++r) {  // the first round warms up (plans, spectra)
                    for (const EnergyMethod method : {EnergyMethod::Fourier, EnergyMethod::Direct}) {
                        if (method == EnergyMethod::Direct && !withDirect) continue;
                        const auto start = std::chrono::steady_clock::now();
                        for (size_t i = 0; i < images.size(); ++i) {
                            std::vector<float*> pointers;
                            for (auto& m : maps[i]) pointers.push_back(m.data());
                            const OrientedEnergyCall call = {w->sizes[i].first, w->sizes[i].second, h, O, 1,
                                                             images[i].data(), w->sizes[i].first + 2 * h,
                                                             re.data(), im.data(), pointers.data()};
                            orientedEnergy(call, method);
                        }
                        const double ms =
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                        if (r > 0) (method == EnergyMethod::Fourier ? fourier : direct).push_back(ms);
                    }
                }
                if (withDirect) {
                    std::printf("%-18s %2d %7d %12.1f %12.1f %8.2f\n", w->name.c_str(), h, threads, median(fourier),
                                median(direct), median(direct) / median(fourier));
                } else {
                    std::printf("%-18s %2d %7d %12.1f %12s %8s\n", w->name.c_str(), h, threads, median(fourier), "-", "-");
                }
                std::fflush(stdout);
            }
        }
    }
    stopWorkerPool();
    return 0;
}
