#pragma once
// Scratch memory for a kernel run inside a chunk body. The host's allocator
// may not be called on a worker thread, so a job whose chunks run whole
// kernels (each of which takes its scratch through core/scratch.h) gives
// each worker an arena: one block allocated on the calling thread before the
// job, installed on the thread that runs a chunk. While an arena is
// installed, scratchCalloc takes zero-filled memory from it and scratchFree
// gives a block back: the arena is a stack, so the space of freed blocks is
// taken again once every block above them is freed too (the kernels free
// what they took before they return). The chunk empties it for the next one.
//
// An arena that cannot hold a request throws ScratchArenaFull: the chunk that
// asked stops there, and its caller runs that piece of work again where the
// host's allocator can be reached.
#include <cstddef>
#include <cstdint>

struct ScratchArenaFull {};

class ScratchArena {
public:
    // Hands out the `bytes` bytes at `memory` (aligned to 64 bytes inside).
    ScratchArena(void* memory, size_t bytes);

    // count elements of elementSize bytes on a 64-byte boundary, zero-filled
    // unless `fill` is false.
    void* take(size_t count, size_t elementSize, bool fill = true);
    // Gives back a block that take returned.
    void release(void* block);
    bool holds(const void* block) const;
    void empty();
    size_t used() const { return used_; }
    size_t mostUsed() const { return mostUsed_; }  // since the arena was made

private:
    unsigned char* start_;
    size_t size_;
    size_t used_;
    size_t mostUsed_;
    size_t top_;  // offset of the header of the last block not given back, or kNone
};

// The arena installed on this thread, or null.
ScratchArena* installedScratchArena();

// Installs an arena on the calling thread for its lifetime, emptied first,
// and puts back the one that was there.
class ScratchArenaScope {
public:
    explicit ScratchArenaScope(ScratchArena* arena);
    ~ScratchArenaScope();
    ScratchArenaScope(const ScratchArenaScope&) = delete;
    ScratchArenaScope& operator=(const ScratchArenaScope&) = delete;

private:
    ScratchArena* previous_;
};

// Memory a plug-in keeps between its calls, so that a call's large buffers
// and arenas come from pages already touched (a fresh block costs a page
// fault per page, every call). Taken from the C allocator, not the host's
// (whose blocks end with the call), by slot: each slot holds one block,
// grown when a call needs more, its contents left as the last call left
// them. The slots together keep at most kKeptScratchBytes (or the limit a
// test set); a request past
// that, or one the allocator cannot meet, gets null and the caller takes
// host scratch for that call instead. Only the host's calling thread asks
// for a block; the blocks are freed when the plug-in is unloaded.
constexpr size_t kKeptScratchBytes = size_t(1) << 30;
constexpr int32_t kKeptScratchSlots = 4;
void* keptScratch(int32_t slot, size_t bytes);
// What the slots hold now, in bytes.
size_t keptScratchHeld();
// Frees every slot (tests, and a caller that wants its memory back).
void releaseKeptScratch();
// For tests only: sets every byte of the blocks held to `value`, as stale
// data a call must never read before writing it.
void fillKeptScratch(unsigned char value);
// For tests only: the most the slots may hold (kKeptScratchBytes by default).
void setKeptScratchLimit(size_t bytes);
