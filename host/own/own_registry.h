#pragma once
// The own host's record of live mxCalloc blocks, shared by its allocator and
// its call driver.
#include <cstddef>
#include <map>

namespace ownhost {

struct BlockRecord {
    size_t bytes;
    size_t sequence;  // allocation order, across the whole process
};

std::map<void*, BlockRecord>& liveBlocks();
size_t& allocationSequence();

}  // namespace ownhost
