#pragma once
// The benchmark's workloads: one per kernel, each registered by a
// KERNELS_BENCH_WORKLOAD line in its own bench_<kernel>.cpp. The harness
// (bench/main.cpp) runs every workload's kernel on the plain path and on the
// fast path in alternation, and prints the median time of each and the
// speed-up. To add a kernel: write bench/bench_<kernel>.cpp with a class
// derived from Workload and one KERNELS_BENCH_WORKLOAD line; CMake picks the
// file up. A KERNELS_BENCH_REFERENCE line registers a bare loop that the
// kernels' times can be compared with.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

class Workload {
public:
    virtual ~Workload() = default;
    // Untimed, before every run: restore what the kernel changes in place.
    virtual void prepare() {}
    // The timed part: one call of the kernel on the active instruction set.
    virtual void run() = 0;
    // A hash of every output the run wrote, so that the harness can check
    // that both paths wrote the same bits.
    virtual uint64_t fingerprint() const = 0;
    // About the bytes one run reads and writes, for the threads table's
    // streaming-copy row (0: no such row).
    virtual uint64_t bytes() const { return 0; }
};

struct WorkloadEntry {
    const char* name;         // the kernel, as the plug-in is called
    const char* description;  // the workload in a few words
    bool reference;           // a bare loop to compare the kernels with: timed in the first table only
    std::unique_ptr<Workload> (*make)();
};

std::vector<WorkloadEntry>& workloads();

struct Registrar {
    explicit Registrar(const WorkloadEntry& entry) { workloads().push_back(entry); }
};

#define KERNELS_BENCH_ENTRY(name, description, reference, type)                                 \
    static const ::bench::Registrar registrar_##type(                                              \
        {name, description, reference, []() -> std::unique_ptr<::bench::Workload> {                \
             return std::unique_ptr<::bench::Workload>(new type());                                 \
         }})
#define KERNELS_BENCH_WORKLOAD(name, description, type) KERNELS_BENCH_ENTRY(name, description, false, type)
#define KERNELS_BENCH_REFERENCE(name, description, type) KERNELS_BENCH_ENTRY(name, description, true, type)

// FNV-1a over raw bytes, for fingerprints.
inline uint64_t hashBytes(uint64_t h, const void* data, size_t bytes) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < bytes; ++k) {
        h ^= p[k];
        h *= 1099511628211ull;
    }
    return h;
}
constexpr uint64_t kHashStart = 1469598103934665603ull;

}  // namespace bench
