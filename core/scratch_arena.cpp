/*
 * Two sources of scratch memory: a stack arena that hands out aligned blocks from memory its
 * caller supplies, and a few process-wide slots of malloc'd blocks that outlive a call. In the
 * arena, a header before each block links to the one below, so that releases can unwind the stack.
 * The scope object sets a thread-local pointer to the arena in use and restores the previous one
 * when destroyed.
 */
#include "core/scratch_arena.h"

#include <cstdlib>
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
    // The outer remainder turns a full 64 into 0: an address 16 past a boundary skips 48 bytes, an
    // aligned one skips none.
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
    // One unit for the header plus the size rounded up to 64, which keeps the next header aligned:
    // 100 bytes need 64 + 128 = 192, and 0 bytes need 64.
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
    // A block freed below a live one is only marked. With A, B and C taken, releasing B moves
    // nothing; releasing C then pops both C and B.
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
    // The peak in mostUsed_ is kept. Blocks still out become invalid, since the next take writes
    // over them.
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

namespace {

struct KeptSlots {
    size_t limit = kKeptScratchBytes;
    void* block[kKeptScratchSlots] = {};
    size_t bytes[kKeptScratchSlots] = {};
    size_t held() const {
        size_t total = 0;
        for (int32_t s = 0; s < kKeptScratchSlots; ++s) total += bytes[s];
        return total;
    }
    void release(int32_t s) {
        std::free(block[s]);
        block[s] = nullptr;
        bytes[s] = 0;
    }
    ~KeptSlots() {
        for (int32_t s = 0; s < kKeptScratchSlots; ++s) release(s);
    }
};

KeptSlots& keptSlots() {
    static KeptSlots slots;
    return slots;
}

}  // namespace

void* keptScratch(int32_t slot, size_t bytes) {
    KeptSlots& kept = keptSlots();
    if (slot < 0 || slot >= kKeptScratchSlots) return nullptr;
    // A request for nothing still gets a real block, so null only ever means refusal.
    if (bytes == 0) bytes = 1;
    if (bytes <= kept.bytes[slot]) return kept.block[slot];
    // This slot's own block is left out of the sum because it is about to be freed: with a limit
    // of 100 and slots of 60 and 30, the second may grow to 40.
    if (bytes > kept.limit || bytes > kept.limit - (kept.held() - kept.bytes[slot])) return nullptr;
    // Freed before the new allocation, so both never exist at once; old contents are lost, and if
    // malloc fails the slot stays empty.
    kept.release(slot);
    void* block = std::malloc(bytes);
    if (block == nullptr) return nullptr;
    kept.block[slot] = block;
    kept.bytes[slot] = bytes;
    return block;
}

size_t keptScratchHeld() {
    return keptSlots().held();
}

void releaseKeptScratch() {
    KeptSlots& kept = keptSlots();
    for (int32_t s = 0; s < kKeptScratchSlots; ++s) kept.release(s);
}

void fillKeptScratch(unsigned char value) {
    KeptSlots& kept = keptSlots();
    for (int32_t s = 0; s < kKeptScratchSlots; ++s) {
        if (kept.block[s] != nullptr) std::memset(kept.block[s], value, kept.bytes[s]);
    }
}

void setKeptScratchLimit(size_t bytes) {
    keptSlots().limit = bytes;
}
