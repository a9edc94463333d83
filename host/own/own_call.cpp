// The own host's driver of one plug-in call. Kept apart from the allocator so
// that tests of the core, which have no mexFunction, link without one.
#include <algorithm>
#include <utility>

#include "host/own/own_host.h"
#include "host/own/own_registry.h"

namespace ownhost {

CallReport callMex(int nlhs, const std::vector<const mxArray*>& args) {
    const size_t firstSequence = allocationSequence();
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
            mxFree(block);
        }
        return report;
    };
    std::vector<mxArray*> outputs(static_cast<size_t>(std::max(nlhs, 1)), nullptr);
    try {
        mexFunction(nlhs, outputs.data(), static_cast<int>(args.size()), const_cast<const mxArray**>(args.data()));
    } catch (...) {
        reclaim();
        throw;
    }
    return reclaim();
}

}  // namespace ownhost
