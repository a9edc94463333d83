#pragma once
// Column mirror: writes a matrix's columns in reverse order into another
// matrix. Both hold 32-bit elements (single, int32 or uint32), copied as bit
// patterns, so NaN payloads and -0 survive.
#include <cstdint>

struct MirrorColumnsCall {
    uint32_t* mirrored;      // R x C, written
    const uint32_t* matrix;  // R x C, read; shares no data with mirrored
    int32_t rowCount;        // R
    int32_t columnCount;     // C
};

// The kernel of mirror_columns: output element (i, j) receives input element
// (i, C - j + 1); every one of the R x C outputs is written once, none when R
// or C < 1.
void mirrorColumns(const MirrorColumnsCall& call);

namespace plain {
// The step mirrorColumns dispatches (core/simd_dispatch.h), as the plain
// loop: rows outermost.
void reverseColumns(const MirrorColumnsCall& call);
}  // namespace plain
