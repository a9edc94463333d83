#include "maputil/mirror_columns.h"

#include "maputil/mirror_columns_fast.h"

void reverseColumns(const MirrorColumnsCall& call) {
    if (reverseColumnsFast(call)) return;  // whole columns at once where the CPU has a fast path
    const int64_t R = call.rowCount;
    const int64_t C = call.columnCount;
    for (int64_t i = 1; i <= R; ++i) {
        for (int64_t j = 1; j <= C; ++j) {
            call.mirrored[(i - 1) + R * (j - 1)] = call.matrix[(i - 1) + R * (C - j)];
        }
    }
}
