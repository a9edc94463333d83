// libFuzzer entry for one plug-in (FUZZ_PLUGIN names it): the fuzz bytes
// become an argument list in the own host (fuzz/call_codec.h) and go to the
// plug-in's real mexFunction. Built with AddressSanitizer and UBSan, so any
// read or write outside the arrays, or undefined arithmetic, stops the run.
// Besides, after each call:
//  - a rejected call (an error "<plug-in>:<reason>") has written nothing:
//    every data block reachable from the arguments is as it was;
//  - a call that returned left only pointer tables of cell arguments, and
//    the host's reclaim restored exactly the blocks live before it;
//  - no call with nlhs > 0 returns (the plug-ins return nothing);
//  - the only other error allowed is the host's ownhost:outOfMemory, raised
//    past the allocation budget (a huge but valid request).
//
// With KERNELS_WRITE_SEEDS=<folder> in the environment the target writes its
// seed calls (fuzz/seeds/<name>.cpp) there as inputs, after checking that the
// plug-in accepts each one, and exits. With KERNELS_DESCRIBE=1 it prints each
// input's arguments before the call (to read a finding: run the target on
// the finding's file).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz/call_codec.h"
#include "fuzz/seed_calls.h"
#include "host/own/own_host.h"

#ifndef FUZZ_PLUGIN
#error "FUZZ_PLUGIN must name the plug-in"
#endif

namespace {

// Scratch memory one call may hold: calls on the capped arrays need far less;
// a request past it is a huge size that the arrays cannot back.
const size_t kAllocationBudget = 4u << 20;

bool describeCalls = false;

struct Snapshot {
    const std::vector<unsigned char>* storage;
    std::vector<unsigned char> bytes;
};

void collect(const mxArray* a, std::set<const void*>& seen, std::vector<Snapshot>& out) {
    if (a == nullptr || !seen.insert(a).second) return;
    if (a->storage != nullptr && seen.insert(a->storage.get()).second) {
        out.push_back({a->storage.get(), *a->storage});
    }
    for (const mxArray* cell : a->cells) collect(cell, seen, out);
}

[[noreturn]] void fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n%s fuzz fault: %s%s%s\n", FUZZ_PLUGIN, what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

enum class Outcome { Accepted, Rejected, Other };

Outcome runQuietly(const std::vector<uint8_t>& bytes, std::string* reason) {
    ownhost::Workspace ws;
    const fuzzcodec::DecodedCall call = fuzzcodec::decodeCall(bytes.data(), bytes.size(), ws);
    try {
        ownhost::callMex(call.nlhs, call.args);
    } catch (const ownhost::MexError& error) {
        if (reason != nullptr) *reason = error.identifier + ": " + error.what();
        return error.identifier == std::string(FUZZ_PLUGIN) + ":sharedData" ? Outcome::Rejected : Outcome::Other;
    }
    return Outcome::Accepted;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr) std::fclose(file);
    return written;
}

// Variants of a valid call in which one array is a second handle on another
// array's data (an edit): first those the plug-in rejects for it, then
// those it accepts (shared read-only data is allowed). They teach the fuzzer
// where sharing matters.
std::vector<std::vector<uint8_t>> sharingVariants(const std::vector<uint8_t>& bytes) {
    const size_t kRejected = 6, kAccepted = 2;
    ownhost::Workspace ws;
    const fuzzcodec::DecodedCall call = fuzzcodec::decodeCall(bytes.data(), bytes.size(), ws);
    std::vector<std::vector<uint8_t>> rejected, accepted;
    for (size_t a = 0; a < call.nodes.size(); ++a) {
        const mxArray* A = call.nodes[a];
        if (A->storage == nullptr || A->storage->empty() || A->classId == mxCELL_CLASS) continue;
        bool keptForA = false;
        for (size_t b = 0; b < call.nodes.size() && !keptForA; ++b) {
            const mxArray* B = call.nodes[b];
            if (b == a || B->classId != A->classId || B->storage == nullptr || B->storage->empty() ||
                B->storage == A->storage) {
                continue;
            }
            std::vector<uint8_t> variant = bytes;
            fuzzcodec::appendEdit(variant, 1, a, b);
            const Outcome outcome = runQuietly(variant, nullptr);
            if (outcome == Outcome::Rejected && rejected.size() < kRejected) {
                rejected.push_back(variant);
                keptForA = true;
            } else if (outcome == Outcome::Accepted && accepted.size() < kAccepted && B->rows * B->columns > 1) {
                accepted.push_back(variant);
                keptForA = true;
            }
        }
    }
    rejected.insert(rejected.end(), accepted.begin(), accepted.end());
    return rejected;
}

// Writes the seed calls and their sharing variants; false if a seed call is
// not accepted or not encoded exactly.
bool writeSeeds(const std::string& folder) {
    ownhost::Workspace ws;
    const std::vector<std::vector<const mxArray*>> calls = fuzzseeds::seedCalls(ws);
    bool good = true;
    size_t sharing = 0;
    for (size_t k = 0; k < calls.size(); ++k) {
        const std::vector<uint8_t> bytes = fuzzcodec::encodeCall(0, calls[k]);
        ownhost::Workspace again;
        const fuzzcodec::DecodedCall decoded = fuzzcodec::decodeCall(bytes.data(), bytes.size(), again);
        if (fuzzcodec::encodeCall(decoded.nlhs, decoded.args) != bytes) {
            std::fprintf(stderr, "%s: seed call %zu does not survive the fuzz encoding\n", FUZZ_PLUGIN, k + 1);
            good = false;
            continue;
        }
        std::string reason;
        if (runQuietly(bytes, &reason) != Outcome::Accepted) {
            std::fprintf(stderr, "%s: seed call %zu is rejected: %s\n", FUZZ_PLUGIN, k + 1, reason.c_str());
            good = false;
            continue;
        }
        good = writeFile(folder + "/written-" + std::to_string(k + 1), bytes) && good;
        if (k == 0) {
            for (const std::vector<uint8_t>& variant : sharingVariants(bytes)) {
                good = writeFile(folder + "/shared-" + std::to_string(++sharing), variant) && good;
            }
        }
    }
    std::printf("%s: %zu seed calls and %zu sharing variants written to %s\n", FUZZ_PLUGIN, calls.size(), sharing,
                folder.c_str());
    return good;
}

bool isOwnIdentifier(const std::string& id) {
    const std::string prefix = std::string(FUZZ_PLUGIN) + ":";
    if (id.compare(0, prefix.size(), prefix) != 0 || id.size() == prefix.size()) return false;
    for (size_t k = prefix.size(); k < id.size(); ++k) {
        if (!std::isalnum(static_cast<unsigned char>(id[k]))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    ownhost::setAllocationBudget(kAllocationBudget);
    if (const char* folder = std::getenv("KERNELS_WRITE_SEEDS")) std::exit(writeSeeds(folder) ? 0 : 1);
    describeCalls = std::getenv("KERNELS_DESCRIBE") != nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ownhost::Workspace ws;
    const fuzzcodec::DecodedCall call = fuzzcodec::decodeCall(data, size, ws);
    if (describeCalls) std::fprintf(stderr, "%s", fuzzcodec::describeCall(call).c_str());
    std::vector<Snapshot> before;
    std::set<const void*> seen;
    for (const mxArray* arg : call.args) collect(arg, seen, before);

    const size_t liveBefore = ownhost::liveBlockCount();
    std::string problem;
    try {
        ownhost::CallReport report = ownhost::callMex(call.nlhs, call.args);
        if (call.nlhs > 0) fault("accepted a call that asks for outputs", std::to_string(call.nlhs));
        const ownhost::CallOutcome outcome = {call.nlhs, call.args, report, false, nullptr, liveBefore,
                                              ownhost::liveBlockCount()};
        problem = ownhost::leftoverFault(outcome);
        if (!problem.empty()) fault("memory left behind", problem);
    } catch (const ownhost::MexError& error) {
        if (error.identifier != "ownhost:outOfMemory") {
            if (!isOwnIdentifier(error.identifier)) fault("error with a foreign identifier", error.identifier);
            if (std::strlen(error.what()) == 0) fault("error without a message", error.identifier);
            for (const Snapshot& s : before) {
                if (*s.storage != s.bytes) fault("a rejected call wrote into an argument", error.identifier + ": " + error.what());
            }
        }
    }
    if (ownhost::liveBlockCount() != liveBefore) fault("blocks live after the reclaim", "");
    return 0;
}
