// The own host's accounting that the leak checks rely on: live blocks and
// bytes, the allocation budget, and leftoverFault's judgement of what a call
// left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/own/own_host.h"

namespace {

using ownhost::CallOutcome;
using ownhost::CallReport;
using ownhost::MexError;

// Allocates and frees at once, so a successful probe leaves the live byte count as it was. An
// empty result means that the allocation went through.
std::string raisedIdentifier(size_t count, size_t size) {
    try {
        void* block = mxCalloc(count, size);
        mxFree(block);
    } catch (const MexError& e) {
        return e.identifier;
    }
    return "";
}

TEST(OwnHostAccounting, LiveBytesFollowEveryBlock) {
    // Totals are compared with this starting point, as other blocks may already be live.
    const size_t blocks = ownhost::liveBlockCount();
    const size_t bytes = ownhost::liveBytes();
    void* a = mxCalloc(10, 8);
    void* b = mxCalloc(3, 4);
    EXPECT_EQ(ownhost::liveBlockCount(), blocks + 2);
    // 10 * 8 + 3 * 4 = 92: the bytes requested, without any bookkeeping overhead.
    EXPECT_EQ(ownhost::liveBytes(), bytes + 92);
    mxFree(a);
    EXPECT_EQ(ownhost::liveBytes(), bytes + 12);
    mxFree(b);
    EXPECT_EQ(ownhost::liveBlockCount(), blocks);
    EXPECT_EQ(ownhost::liveBytes(), bytes);
}

TEST(OwnHostAccounting, BudgetRaisesOutOfMemoryAndIsUnlimitedByDefault) {
    EXPECT_EQ(ownhost::allocationBudget(), SIZE_MAX);
    // The budget limits the total of live bytes, not a single request, so what is already live has
    // to be added.
    ownhost::setAllocationBudget(ownhost::liveBytes() + 1000);
    void* held = mxCalloc(100, 8);  // 800 of the 1000 bytes
    EXPECT_EQ(raisedIdentifier(25, 8), "");  // 200 more reach the 1000 exactly
    EXPECT_EQ(raisedIdentifier(26, 8), "ownhost:outOfMemory");  // 208 would pass it
    mxFree(held);
    // Freeing the held block gives its 800 bytes back to the budget; otherwise 125 * 8 = 1000
    // would fail.
    EXPECT_EQ(raisedIdentifier(125, 8), "");  // all 1000 bytes
    EXPECT_EQ(raisedIdentifier(SIZE_MAX / 4, 8), "ownhost:outOfMemory");  // count * size wraps
    // The budget outlives the test, so it must be lifted again. The checks above are EXPECTs,
    // which carry on after a failure and still reach this line.
    ownhost::setAllocationBudget(SIZE_MAX);
    EXPECT_EQ(raisedIdentifier(1000, 1000), "");
}

struct LeftoverCase {
    const char* what;
    bool raised;
    // Parallel to elementSizes: index k in both describes the same leftover block.
    std::vector<size_t> bytes;
    std::vector<size_t> elementSizes;
    size_t liveAfter;  // before the call: 5
    bool fault;
};

TEST(OwnHostAccounting, LeftoverFaultAllowsOnlyPointerTablesOfCellArguments) {
    ownhost::Workspace ws;
    // Two cell arguments, of 6 and 4 cells, and a double.
    const std::vector<const mxArray*> args = {ws.cell(2, 3), ws.scalar(1), ws.cell(4, 1)};
    const size_t p = sizeof(void*);
    // A leftover passes as a table if its elements are pointer-sized and it fits a cell argument:
    // 6 * p fits the 2 x 3 cell, 7 * p fits none. A raised error excuses leftovers, but the live
    // count must return to 5 either way.
    const std::vector<LeftoverCase> cases = {
        {"nothing left", false, {}, {}, 5, false},
        {"one table per cell argument", false, {6 * p, 4 * p}, {p, p}, 5, false},
        {"a table of fewer entries", false, {2 * p}, {p}, 5, false},
        {"a table longer than any cell argument", false, {7 * p}, {p}, 5, true},
        {"more tables than cell arguments", false, {p, p, p}, {p, p, p}, 5, true},
        {"a block of singles", false, {24}, {4}, 5, true},
        {"a block of bytes", false, {8}, {1}, 5, true},
        {"anything, when the call raised", true, {24, 1000}, {4, 1}, 5, false},
        {"a block freed that was live before", false, {}, {}, 4, true},
        {"a block live after the reclaim", true, {}, {}, 6, true},
    };
    for (const LeftoverCase& c : cases) {
        SCOPED_TRACE(c.what);
        CallReport report;
        report.leftoverBytes = c.bytes;
        report.leftoverElementSizes = c.elementSizes;
        const CallOutcome outcome = {0, args, report, c.raised, nullptr, 5, c.liveAfter};
        // The judgement is a text, empty when there is no fault. Only its presence is compared,
        // and the text is printed if the check fails.
        EXPECT_EQ(!ownhost::leftoverFault(outcome).empty(), c.fault) << ownhost::leftoverFault(outcome);
    }
}

}  // namespace
