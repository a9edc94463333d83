// The benchmark harness: for every registered workload (bench/workload.h),
// runs the kernel on the plain path and on the fast path in alternation,
// checks that both wrote the same bits, and prints the median time of each
// and the speed-up.
//
//   kernels_bench [--rounds N] [--fast TARGET] [--fast-only]
//                 [--threads-only | --no-threads] [kernel ...]
//
// TARGET is a target's name (core/simd_targets.h); --fast-only skips the
// plain path (for profiling the fast one).
// Then the threads table: every workload on the fast path at 1, 2, 4, 8 and
// all threads (the CPUs of the process), median times, the speed-up over one
// thread, and the bits checked against one thread; under each kernel a
// streaming copy of about as many bytes as its run moves, at the same thread
// counts, the bound where memory caps a kernel. --threads-only prints only
// this table, --no-threads only the first.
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
#include "core/call_settings.h"
#include "core/cpu_dispatch.h"
#include "core/worker_pool.h"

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

// The thread counts of the threads table: 1, 2, 4, 8 below the CPU count,
// and the CPU count.
std::vector<int32_t> threadCounts() {
    const int32_t all = std::min(processCpuCount(), kMaxThreads);
    std::vector<int32_t> counts;
    for (int32_t n : {1, 2, 4, 8}) {
        if (n < all) counts.push_back(n);
    }
    counts.push_back(all);
    return counts;
}

double timedThreadsRun(bench::Workload& w, SimdTarget target, int32_t threads, uint64_t* fingerprint) {
    setCallThreadCount(threads);
    const double ms = timedRun(w, target, fingerprint);
    setCallThreadCount(1);
    return ms;
}

// A streaming copy of `bytes` bytes in blocks of 1 MiB, split like a kernel.
class StreamCopy {
public:
    explicit StreamCopy(uint64_t bytes) : from_(bytes / 2 / 8 + 1, 1.0), to_(from_.size(), 0.0) {}
    double run(int32_t threads) {
        const int64_t block = (int64_t(1) << 20) / 8;
        const int64_t n = static_cast<int64_t>(from_.size());
        const int64_t blocks = (n + block - 1) / block;
        auto copy = [&](int64_t b, int32_t) {
            const int64_t end = std::min(n, (b + 1) * block);
            std::memcpy(to_.data() + b * block, from_.data() + b * block, static_cast<size_t>(end - b * block) * 8);
        };
        const auto start = std::chrono::steady_clock::now();
        runChunks(threads, blocks, copy);
        const auto stop = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::milli>(stop - start).count();
    }

private:
    std::vector<double> from_, to_;
};

bool threadsTable(const std::vector<std::string>& only, SimdTarget fast, int rounds) {
    const std::vector<int32_t> counts = threadCounts();
    const int32_t all = counts.back();
    const int32_t T = std::min(8, all);
    std::printf("\nthreads: fast path %s, %d CPUs in the affinity mask; kernel/copy at T = min(8, CPUs) = %d threads\n\n",
                simdTargetName(fast), all, T);
    std::printf("%-14s %-40s", "kernel", "times in ms (speed-up over 1 thread)");
    for (int32_t n : counts) std::printf(" %15d", n);
    std::printf("  %s\n", "bits");
    bool allSame = true;
    for (const bench::WorkloadEntry& entry : bench::workloads()) {
        if (entry.reference) continue;  // timed in the first table only
        if (!only.empty() && std::find(only.begin(), only.end(), entry.name) == only.end()) continue;
        std::unique_ptr<bench::Workload> w = entry.make();
        uint64_t reference = 0;
        timedThreadsRun(*w, fast, 1, &reference);  // warm-up
        bool same = true;
        for (int32_t n : counts) {  // the pool grows, the caches warm
            uint64_t print = 0;
            timedThreadsRun(*w, fast, n, &print);
            same = same && print == reference;
        }
        // Rounds over every thread count in turn, so that a change in the
        // machine's load falls on every count alike.
        std::vector<std::vector<double>> times(counts.size());
        for (int r = 0; r < rounds; ++r) {
            for (size_t k = 0; k < counts.size(); ++k) {
                uint64_t print = 0;
                times[k].push_back(timedThreadsRun(*w, fast, counts[k], &print));
                same = same && print == reference;
            }
        }
        std::vector<double> medians;
        for (const auto& t : times) medians.push_back(median(t));
        std::printf("%-14s %-40.40s", entry.name, entry.description);
        for (size_t k = 0; k < counts.size(); ++k) std::printf(" %7.2f (%4.1fx)", medians[k], medians[0] / medians[k]);
        std::printf("  %s\n", same ? "same" : "DIFFER");
        if (w->bytes() > 0) {
            StreamCopy copy(w->bytes());
            for (int32_t n : counts) copy.run(n);
            std::vector<std::vector<double>> copyTimes(counts.size());
            for (int r = 0; r < rounds; ++r) {
                for (size_t k = 0; k < counts.size(); ++k) copyTimes[k].push_back(copy.run(counts[k]));
            }
            std::vector<double> copyMedians;
            for (const auto& t : copyTimes) copyMedians.push_back(median(t));
            char label[64];
            std::snprintf(label, sizeof label, "  copy of %.1f MB, kernel/copy at %d", w->bytes() / 1e6, T);
            std::printf("%-14s %-40.40s", "", label);
            for (size_t k = 0; k < counts.size(); ++k) {
                std::printf(" %7.2f (%4.1fx)", copyMedians[k], copyMedians[0] / copyMedians[k]);
            }
            size_t atT = 0;
            while (atT + 1 < counts.size() && counts[atT] < T) ++atT;
            std::printf("  %.1f\n", medians[atT] / copyMedians[atT]);
        }
        std::fflush(stdout);
        allSame = allSame && same;
    }
    return allSame;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    SimdTarget fast = bestSimdTarget();
    std::vector<std::string> only;
    bool fastOnly = false;
    bool threadsOnly = false;
    bool noThreads = false;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--rounds") == 0 && a + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++a]));
        } else if (std::strcmp(argv[a], "--fast") == 0 && a + 1 < argc) {
            if (!simdTargetNamed(argv[++a], &fast) || !simdTargetAvailable(fast)) {
                std::fprintf(stderr, "kernels_bench: %s is not available on this machine\n", argv[a]);
                return 2;
            }
        } else if (std::strcmp(argv[a], "--fast-only") == 0) {
            fastOnly = true;
        } else if (std::strcmp(argv[a], "--threads-only") == 0) {
            threadsOnly = true;
        } else if (std::strcmp(argv[a], "--no-threads") == 0) {
            noThreads = true;
        } else if (argv[a][0] == '-') {
            std::fprintf(stderr,
                         "usage: kernels_bench [--rounds N] [--fast TARGET] [--fast-only] "
                         "[--threads-only | --no-threads] [kernel ...]\n  TARGET: one of %s\n",
                         simdTargetNameList());
            return 2;
        } else {
            only.push_back(argv[a]);
        }
    }

    bool allSame = true;
    if (!threadsOnly) {
        std::printf("fast path: %s (best on this machine: %s), %d rounds, median of each\n\n", simdTargetName(fast),
                    simdTargetName(bestSimdTarget()), rounds);
        std::printf("%-14s %-58s %10s %10s %9s  %s\n", "kernel", "workload", "plain ms", "fast ms", "speed-up",
                    "bits");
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
            std::printf("%-14s %-58s %10.3f %10.3f %8.1fx  %s\n", entry.name, entry.description, plainMs, fastMs,
                        ratio, same ? "same" : "DIFFER");
            std::fflush(stdout);
            allSame = allSame && same;
        }
    }
    if (!noThreads) allSame = threadsTable(only, fast, rounds) && allSame;
    return allSame ? 0 : 1;
}
