#pragma once
// Scratch memory for the kernels: only the interface. host/scratch.cpp binds
// it to the host's mxCalloc/mxFree, so a call the host aborts (out of memory,
// an interrupt) leaks nothing; the C++ tests link the same binding against
// the project's own host, which records every block. Blocks are zero-filled.
#include <cstddef>

void* scratchCalloc(size_t count, size_t elementSize);
// The same without the zeros (mxMalloc), for buffers that are written
// before they are read: a large block's pages are then first touched by
// the kernel that fills them, not by a pass of zeros beforehand.
void* scratchUnfilled(size_t count, size_t elementSize);
void scratchFree(void* block);

// Typed helper: count elements of T, zero-filled.
template <class T>
T* scratchArray(size_t count) {
    return static_cast<T*>(scratchCalloc(count, sizeof(T)));
}

// Typed helper: count elements of T, not filled.
template <class T>
T* scratchUnfilledArray(size_t count) {
    return static_cast<T*>(scratchUnfilled(count, sizeof(T)));
}
