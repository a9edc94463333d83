// The benchmark harness: for every registered workload (bench/workload.h),
// runs the kernel on the plain path and on the fast path in alternation,
// checks that both wrote the same bits, and prints the median time of each
// and the speed-up.
//
//   kernels_bench [--rounds N] [--fast plain|sse2|avx2|neon] [--fast-only] [kernel ...]
//
// --fast-only skips the plain path (for profiling the fast one).
// Without kernel names every workload runs; the fast path defaults to the
// best instruction set of this machine. Exits 1 if the two paths disagree.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/workload.h"
#include "core/cpu_dispatch.h"

namespace bench {

std::vector<WorkloadEntry>& workloads() {
    static std::vector<WorkloadEntry> all;
    return all;
}

}  // namespace bench

namespace {

double timedRun(bench::Workload& w, SimdTarget target, uint64_t* fingerprint) {
    w.prepare();
    forceSimdTarget(target);
    const auto start = std::chrono::steady_clock::now();
    w.run();
    const auto stop = std::chrono::steady_clock::now();
    clearForcedSimdTarget();
    *fingerprint = w.fingerprint();
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return (n % 2 == 1) ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

bool parseTarget(const char* name, SimdTarget* out) {
    const SimdTarget all[4] = {SimdTarget::Plain, SimdTarget::Sse2, SimdTarget::Avx2, SimdTarget::Neon};
    for (SimdTarget t : all) {
        if (std::strcmp(name, simdTargetName(t)) == 0) {
            *out = t;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    SimdTarget fast = bestSimdTarget();
    std::vector<std::string> only;
    bool fastOnly = false;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--rounds") == 0 && a + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++a]));
        } else if (std::strcmp(argv[a], "--fast") == 0 && a + 1 < argc) {
            if (!parseTarget(argv[++a], &fast) || !simdTargetAvailable(fast)) {
                std::fprintf(stderr, "kernels_bench: %s is not available on this machine\n", argv[a]);
                return 2;
            }
        } else if (std::strcmp(argv[a], "--fast-only") == 0) {
            fastOnly = true;
        } else if (argv[a][0] == '-') {
            std::fprintf(stderr, "usage: kernels_bench [--rounds N] [--fast plain|sse2|avx2|neon] [--fast-only] [kernel ...]\n");
            return 2;
        } else {
            only.push_back(argv[a]);
        }
    }

    std::printf("fast path: %s (best on this machine: %s), %d rounds, median of each\n\n", simdTargetName(fast),
                simdTargetName(bestSimdTarget()), rounds);
    std::printf("%-14s %-58s %10s %10s %9s %8s  %s\n", "kernel", "workload", "plain ms", "fast ms", "speed-up",
                "target", "bits");
    bool allSame = true;
    for (const bench::WorkloadEntry& entry : bench::workloads()) {
        if (!only.empty() && std::find(only.begin(), only.end(), entry.name) == only.end()) continue;
        std::unique_ptr<bench::Workload> w = entry.make();
        uint64_t plainPrint = 0, fastPrint = 0;
        if (!fastOnly) timedRun(*w, SimdTarget::Plain, &plainPrint);  // warm-up of both
        timedRun(*w, fast, &fastPrint);
        bool same = fastOnly || plainPrint == fastPrint;
        std::vector<double> plainTimes, fastTimes;
        for (int r = 0; r < rounds; ++r) {
            uint64_t p = 0, f = 0;
            if (!fastOnly) plainTimes.push_back(timedRun(*w, SimdTarget::Plain, &p));
            fastTimes.push_back(timedRun(*w, fast, &f));
            same = same && (fastOnly || (p == plainPrint && f == plainPrint));
        }
        const double fastMs = median(fastTimes);
        const double plainMs = fastOnly ? 0.0 : median(plainTimes);
        const double ratio = plainMs / fastMs;
        char target[32];
        if (entry.targetSpeedUp <= 0.0) {
            std::snprintf(target, sizeof target, "-");  // a reference row, held to no target
        } else if (entry.targetSpeedUp <= 1.0) {
            std::snprintf(target, sizeof target, "no slower");
        } else {
            std::snprintf(target, sizeof target, ">= %gx", entry.targetSpeedUp);
        }
        std::printf("%-14s %-58s %10.3f %10.3f %8.1fx %8s  %s\n", entry.name, entry.description, plainMs, fastMs,
                    ratio, target, same ? "same" : "DIFFER");
        std::fflush(stdout);
        allSame = allSame && same;
    }
    return allSame ? 0 : 1;
}
