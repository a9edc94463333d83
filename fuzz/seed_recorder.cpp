// Linked into the adapter tests of the fuzz build. With KERNELS_SEED_DIR set,
// every call a test makes that returns normally, small enough and encoded
// exactly (fuzz/call_codec.h), is written there as a fuzz input named by a
// hash of its bytes: the seed corpus is the tests' own valid calls.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/call_codec.h"
#include "host/own/own_host.h"

namespace {

const size_t kLargestSeed = 4096;

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

void record(const ownhost::CallOutcome& outcome) {
    const char* dir = std::getenv("KERNELS_SEED_DIR");
    if (dir == nullptr || outcome.raised) return;
    const std::vector<uint8_t> bytes = fuzzcodec::encodeCall(outcome.nlhs, outcome.args);
    if (bytes.size() > kLargestSeed) return;
    // Only calls that the fuzzer reads back as the same call (within its caps).
    ownhost::Workspace ws;
    const fuzzcodec::DecodedCall again = fuzzcodec::decodeCall(bytes.data(), bytes.size(), ws);
    if (fuzzcodec::encodeCall(again.nlhs, again.args) != bytes) return;
    char name[32];
    std::snprintf(name, sizeof name, "/seed-%016llx", static_cast<unsigned long long>(fnv1a(bytes)));
    const std::string path = std::string(dir) + name;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

struct Installer {
    Installer() { ownhost::addCallObserver(record); }
} installer;

}  // namespace
