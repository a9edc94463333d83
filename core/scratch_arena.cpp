#include "core/scratch_arena.h"

#include <cstring>

namespace {

constexpr size_t kAlignment = 64;
constexpr size_t kNone = SIZE_MAX;

// Sits in the 64 bytes before each block.
struct BlockHeader {
    size_t below;  // offset of the header of the block taken before, or kNone
    bool released;
};
static_assert(sizeof(BlockHeader) <= kAlignment, "a header fits before its block");

thread_local ScratchArena* installed = nullptr;

}  // namespace

ScratchArena::ScratchArena(void* memory, size_t bytes)
    : start_(nullptr), size_(0), used_(0), mostUsed_(0), top_(kNone) {
    unsigned char* base = static_cast<unsigned char*>(memory);
    const uintptr_t address = reinterpret_cast<uintptr_t>(base);
    const size_t skip = (kAlignment - address % kAlignment) % kAlignment;
    if (base != nullptr && bytes > skip) {
        start_ = base + skip;
        size_ = bytes - skip;
    }
}

void* ScratchArena::take(size_t count, size_t elementSize, bool fill) {
    if (elementSize != 0 && count > SIZE_MAX / elementSize) throw ScratchArenaFull();
    const size_t bytes = count * elementSize;
    if (bytes > SIZE_MAX - 2 * kAlignment) throw ScratchArenaFull();
    const size_t need = kAlignment + (bytes + kAlignment - 1) / kAlignment * kAlignment;
    if (need > size_ - used_) throw ScratchArenaFull();
    BlockHeader* header = reinterpret_cast<BlockHeader*>(start_ + used_);
    header->below = top_;
    header->released = false;
    top_ = used_;
    used_ += need;
    if (used_ > mostUsed_) mostUsed_ = used_;
    unsigned char* block = start_ + top_ + kAlignment;
    if (fill) std::memset(block, 0, bytes);
    return block;
}

void ScratchArena::release(void* block) {
    unsigned char* p = static_cast<unsigned char*>(block);
    reinterpret_cast<BlockHeader*>(p - kAlignment)->released = true;
    while (top_ != kNone && reinterpret_cast<BlockHeader*>(start_ + top_)->released) {
        used_ = top_;
        top_ = reinterpret_cast<BlockHeader*>(start_ + top_)->below;
    }
}

bool ScratchArena::holds(const void* block) const {
    const unsigned char* p = static_cast<const unsigned char*>(block);
    return start_ != nullptr && p >= start_ && p < start_ + size_;
}

void ScratchArena::empty() {
    used_ = 0;
    top_ = kNone;
}

ScratchArena* installedScratchArena() {
    return installed;
}

ScratchArenaScope::ScratchArenaScope(ScratchArena* arena) : previous_(installed) {
    if (arena != nullptr) arena->empty();
    installed = arena;
}

ScratchArenaScope::~ScratchArenaScope() {
    installed = previous_;
}
