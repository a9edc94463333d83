// Scratch memory bound to the host allocator (real or own host, chosen by
// which mex_api.h this file is compiled against).
#include "core/scratch.h"

#include "core/scratch_arena.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/intake.h"
#include "host/mex_api.h"

namespace {

const char* owner = "kernels";


[[noreturn]] void outOfMemory(size_t count, size_t elementSize) {
    char identifier[128];
    std::snprintf(identifier, sizeof identifier, "%s:outOfMemory", owner);
    mexErrMsgIdAndTxt(identifier, "the host cannot give %zu blocks of %zu bytes of scratch memory for this call.",
                      count, elementSize);
    std::abort();
}

}  // namespace

void nameScratchOwner(const char* function) {
    owner = function;
}

namespace {

// A request the machine cannot meet is reported as <plug-in>:outOfMemory.
void checkRequest(size_t count, size_t elementSize) {
    if (elementSize != 0 && count > SIZE_MAX / elementSize) outOfMemory(count, elementSize);
#if !defined(KERNELS_OWN_HOST)
    // Every request is first tried with the C allocator: a host whose
    // allocator fails raises an error without an identifier (Octave: "failed
    // to allocate N bytes"), so a request the machine cannot meet is reported
    // here instead, as <plug-in>:outOfMemory. (The own host's allocator raises
    // ownhost:outOfMemory itself, and its fuzz builds cap single allocations.)
    void* probe = std::malloc(count * elementSize == 0 ? 1 : count * elementSize);
    if (probe == nullptr) outOfMemory(count, elementSize);
    std::free(probe);
#endif
}

}  // namespace

void* scratchCalloc(size_t count, size_t elementSize) {
    // Inside a chunk that runs whole kernels the host is out of reach.
    if (ScratchArena* arena = installedScratchArena()) return arena->take(count, elementSize);
    checkRequest(count, elementSize);
    return mxCalloc(count, elementSize);
}

void* scratchUnfilled(size_t count, size_t elementSize) {
    if (ScratchArena* arena = installedScratchArena()) return arena->take(count, elementSize, false);
    checkRequest(count, elementSize);
    return mxMalloc(count * elementSize == 0 ? 1 : count * elementSize);
}

void scratchFree(void* block) {
    ScratchArena* arena = installedScratchArena();
    if (arena != nullptr && block == nullptr) return;
    if (arena != nullptr && arena->holds(block)) {
        arena->release(block);
        return;
    }
    mxFree(block);
}
