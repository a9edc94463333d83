#pragma once
// The own host's record of live mxCalloc blocks, shared by its allocator and
// its call driver.
#include <cstddef>
#include <map>

namespace ownhost {

struct BlockRecord {
    size_t bytes;
    size_t sequence;     // allocation order, across the whole process
    size_t elementSize;  // the size argument of mxCalloc: tells pointer tables from others
};

std::map<void*, BlockRecord>& liveBlocks();
size_t& allocationSequence();
size_t& liveByteCount();

}  // namespace ownhost
