// The own host's driver of one plug-in call. Kept apart from the allocator so
// that tests of the core, which have no mexFunction, link without one.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "host/own/own_host.h"
#include "host/own/own_registry.h"

namespace ownhost {

namespace {

std::vector<CallObserver>& observers() {
    static std::vector<CallObserver> list;
    return list;
}

void tellObservers(int nlhs, const std::vector<const mxArray*>& args, const CallReport& report,
                   bool raised, const MexError* error, size_t liveBefore) {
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
        CallReport report;
        report.blocksAllocated = allocationSequence() - firstSequence;
        std::vector<std::pair<size_t, void*>> leftovers;
        for (const auto& [block, record] : liveBlocks()) {
            if (record.sequence >= firstSequence) leftovers.emplace_back(record.sequence, block);
        }
        std::sort(leftovers.begin(), leftovers.end());
        for (const auto& [sequence, block] : leftovers) {
            report.leftoverBytes.push_back(liveBlocks()[block].bytes);
            report.leftoverElementSizes.push_back(liveBlocks()[block].elementSize);
            mxFree(block);
        }
        return report;
    };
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

std::string leftoverFault(const CallOutcome& outcome) {
    char text[256];
    if (outcome.liveBlocksAfter != outcome.liveBlocksBefore) {
        std::snprintf(text, sizeof text, "%zu blocks were live before the call and %zu after the host's reclaim",
                      outcome.liveBlocksBefore, outcome.liveBlocksAfter);
        return text;
    }
    if (outcome.raised) return "";
    size_t cellArguments = 0;
    size_t mostCells = 0;
    for (const mxArray* arg : outcome.args) {
        if (arg != nullptr && arg->classId == mxCELL_CLASS) {
            ++cellArguments;
            mostCells = std::max(mostCells, arg->cells.size());
        }
    }
    const CallReport& report = outcome.report;
    if (report.leftoverBytes.size() > cellArguments) {
        std::snprintf(text, sizeof text, "the call left %zu blocks but has only %zu cell arguments",
                      report.leftoverBytes.size(), cellArguments);
        return text;
    }
    for (size_t k = 0; k < report.leftoverBytes.size(); ++k) {
        const size_t bytes = report.leftoverBytes[k];
        const size_t elementSize = report.leftoverElementSizes[k];
        if (elementSize != sizeof(void*) || bytes / sizeof(void*) > mostCells) {
            std::snprintf(text, sizeof text,
                          "the call left block %zu of %zu bytes in elements of %zu bytes, which is no pointer "
                          "table of a cell argument (largest: %zu cells)",
                          k + 1, bytes, elementSize, mostCells);
            return text;
        }
    }
    return "";
}

}  // namespace ownhost
