#include "maputil/mirror_columns_fast.h"

#include <cstring>

#include "core/cpu_dispatch.h"

// Output column j is input column C - j + 1, element for element, so each
// output column is one block copy of R 32-bit elements: the same bits land
// in the same cells as in the plain loop, only the visiting order differs
// (every cell is written once and the two matrices share no data). The copy
// needs no lanes of its own: the C library's block copy already uses the
// widest moves the CPU has, so every instruction set takes this one body,
// and only the plain target runs the plain loop.
bool reverseColumnsFast(const MirrorColumnsCall& call) {
    if (activeSimdTarget() == SimdTarget::Plain) return false;
    const int64_t R = call.rowCount;
    const int64_t C = call.columnCount;
    if (R < 1 || C < 1) return true;  // nothing to write
    const size_t columnBytes = static_cast<size_t>(R) * sizeof(uint32_t);
    // Output columns last to first, so that the input is read front to back,
    // the order in which memory streams fastest.
    for (int64_t j = C - 1; j >= 0; --j) {
        std::memcpy(call.mirrored + R * j, call.matrix + R * (C - 1 - j), columnBytes);
    }
    return true;
}
