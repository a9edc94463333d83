// The own host's driver of one plug-in call. Kept apart from the allocator so
// that tests of the core, which have no mexFunction, link without one.
#include <algorithm>
#include <utility>

#include "host/own/own_host.h"
#include "host/own/own_registry.h"

namespace ownhost {

namespace {

// A function-local static, so observers can be registered from static initialisers in other source
// files, whatever order those run in.
std::vector<CallObserver>& observers() {
    static std::vector<CallObserver> list;
    return list;
}

void tellObservers(int nlhs, const std::vector<const mxArray*>& args, const CallReport& report,
                   bool raised, const MexError* error, size_t liveBefore) {
    // The live count is read here, so the reclaim must come first; it does, because reclaim() is
    // evaluated as an argument before this body runs.
    const CallOutcome outcome = {nlhs, args, report, raised, error, liveBefore, liveBlockCount()};
    for (CallObserver observer : observers()) observer(outcome);
}

}  // namespace

void addCallObserver(CallObserver observer) {
    observers().push_back(observer);
}

CallReport callMex(int nlhs, const std::vector<const mxArray*>& args) {
    const size_t firstSequence = allocationSequence();
    const size_t liveBefore = liveBlockCount();
    auto reclaim = [firstSequence]() {
        destroyHostArrays();
        CallReport report;
        report.blocksAllocated = allocationSequence() - firstSequence;
        std::vector<std::pair<size_t, void*>> leftovers;
        // Sequence numbers tell this call's blocks from older ones: with firstSequence 7, a live
        // block numbered 5 stays and one numbered 9 is freed. They are gathered first because
        // mxFree erases from the map being walked.
        for (const auto& [block, record] : liveBlocks()) {
            if (record.sequence >= firstSequence) leftovers.emplace_back(record.sequence, block);
        }
        // The map is ordered by address; sorting by sequence number reports the blocks in
        // allocation order.
        std::sort(leftovers.begin(), leftovers.end());
        for (const auto& [sequence, block] : leftovers) {
            report.leftoverBytes.push_back(liveBlocks()[block].bytes);
            report.leftoverElementSizes.push_back(liveBlocks()[block].elementSize);
            mxFree(block);
        }
        return report;
    };
    // One slot exists even for nlhs 0, since a MEX function may still set plhs[0].
    std::vector<mxArray*> outputs(static_cast<size_t>(std::max(nlhs, 1)), nullptr);
    try {
        mexFunction(nlhs, outputs.data(), static_cast<int>(args.size()), const_cast<const mxArray**>(args.data()));
    } catch (const MexError& error) {
        tellObservers(nlhs, args, reclaim(), true, &error, liveBefore);
        throw;
    } catch (...) {
        tellObservers(nlhs, args, reclaim(), true, nullptr, liveBefore);
        throw;
    }
    CallReport report = reclaim();
    tellObservers(nlhs, args, report, false, nullptr, liveBefore);
    return report;
}

}  // namespace ownhost
