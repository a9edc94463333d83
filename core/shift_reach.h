#pragma once
// How far position shifts can matter, and how large a neighbour table gets.
//
// An entry of the neighbour table with signed step s moves a position by
// dX = floor(cos(theta) * s + 0.5) and dY = floor(sin(theta) * s + 0.5).
// Since max(|cos theta|, |sin theta|) >= 1/sqrt(2) and rounding moves a value
// by at most 1/2, max(|dX|, |dY|) >= |s| / sqrt(2) - 1/2. A search from a
// position whose distance to every row and column of the map is at most D
// (|x - 1|, |X - x|, |y - 1| and |Y - y| all <= D) skips every entry with
// |dX| > D or |dY| > D; so it skips every step with |s| / sqrt(2) - 1/2 > D,
// which holds for |s| >= 2D + 2 ((2D + 2) / sqrt(2) - 1/2 > 1.41D + 0.91).
// Entries are laid out by step 0, -1, +1, -2, +2, ... with the orientation
// shifts inside each step, so the table of a smaller limit L' is exactly the
// first (2L' + 1)(2S + 1) entries of each orientation's row of the larger
// one. A search over the larger table therefore finds the same best value
// and the same winning index as one over the first 2L' + 1 steps, as long as
// every dropped step is skipped: the limit can be clamped to 2D + 1.
#include <cstdint>

// The position shift limit that gives every search from positions within
// `farthest` (D >= 0) of every row and column the same results as `limit`.
inline int32_t reachableShiftLimit(int32_t limit, int64_t farthest) {
    const int64_t reach = 2 * (farthest < 0 ? 0 : farthest) + 1;
    return limit < reach ? limit : static_cast<int32_t>(reach);
}

// The largest distance from a position to a row or column of a map of
// extents X x Y (the D above), in 64 bits.
inline int64_t farthestLine(int64_t x, int64_t y, int64_t extentX, int64_t extentY) {
    const int64_t a = x - 1 > extentX - x ? x - 1 : extentX - x;
    const int64_t b = y - 1 > extentY - y ? y - 1 : extentY - y;
    const int64_t d = a > b ? a : b;
    return d < 0 ? -d : d;
}

// No block beyond this many bytes can be addressed by the processes this
// runs in (47-bit user address spaces): a larger table is too large outright,
// a smaller one may still be more than the machine has.
const int64_t kAddressableBytes = int64_t(1) << 47;

// Bytes of a neighbour table of O orientations and the limits L and S (three
// arrays of O rows of (2L + 1)(2S + 1) 32-bit integers and their row arrays),
// saturating at INT64_MAX; `entries` receives (2L + 1)(2S + 1), also saturated.
inline int64_t neighbourTableBytes(int32_t O, int32_t L, int32_t S, int64_t* entries) {
    const int64_t steps = 2 * static_cast<int64_t>(L) + 1;
    const int64_t shifts = 2 * static_cast<int64_t>(S) + 1;
    *entries = steps > INT64_MAX / shifts ? INT64_MAX : steps * shifts;
    const int64_t perRow = *entries > INT64_MAX / 4 ? INT64_MAX : 4 * *entries + 8;
    if (O > 0 && perRow > INT64_MAX / 3 / O) return INT64_MAX;
    return 3 * perRow * O;
}
