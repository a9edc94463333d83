// Scratch memory bound to the host allocator (real or own host, chosen by
// which mex_api.h this file is compiled against).
#include "core/scratch.h"

#include "host/mex_api.h"

void* scratchCalloc(size_t count, size_t elementSize) {
    return mxCalloc(count, elementSize);
}

void scratchFree(void* block) {
    mxFree(block);
}
