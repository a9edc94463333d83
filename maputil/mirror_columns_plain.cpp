/*
 * Goes row by row, so successive copies lie R elements apart; with C = 3, output column 1 reads
 * input column 3.
 */
#include "maputil/mirror_columns.h"

void plain::reverseColumns(const MirrorColumnsCall& call) {
    const int64_t R = call.rowCount;
    const int64_t C = call.columnCount;
    for (int64_t i = 1; i <= R; ++i) {
        for (int64_t j = 1; j <= C; ++j) {
            call.mirrored[(i - 1) + R * (j - 1)] = call.matrix[(i - 1) + R * (C - j)];
        }
    }
}
