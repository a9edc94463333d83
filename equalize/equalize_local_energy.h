#pragma once
// Local energy equalization of the M orientation maps of one image: every
// value is divided by the local mean energy at its position (the sum of the
// M maps, averaged over a (2hx + 1) x (2hy + 1) window and divided by M), but
// never by less than floorFraction times the largest local mean of the call.
// Positions whose window, widened by the margin, would reach outside the maps
// take the local mean of the nearest inner position.
//
// One algorithm over the working type T: float for equalize_f32, double for
// equalize_f64. Whatever T is, the three divisions that form a local mean,
// the floor value and the comparison against it are done in double.
#include <cstdint>

#include "core/map_grid.h"

template <class T>
struct EqualizeCall {
    int32_t extentX;      // X >= 1
    int32_t extentY;      // Y >= 1
    int32_t mapCount;     // M >= 0
    int32_t margin;       // >= 1, so that every window sum stays inside its table
    int32_t halfWindowX;  // hx >= 0
    int32_t halfWindowY;  // hy >= 0
    double floorFraction; // f
    MapGrid<T> maps;      // M rows, one column: map m is maps.map(m, 0), X x Y, column-major

    // Scratch tables, addressed [x][y]: X column pointers, each column Y
    // values. Obtained and released inside equalizeLocalEnergy.
    T** energyTable;      // E
    T** summedAreaTable;  // S
    T** localMeanTable;   // L
};

// Divides every value of the M maps in place. Needs X, Y >= 1, M >= 0,
// margin >= 1, hx, hy >= 0 and M maps of at least X * Y elements each.
// When the inner rectangle is empty the maps are left as they are. The
// scratch tables are released before return in every case.
template <class T>
void equalizeLocalEnergy(EqualizeCall<T>& call);

extern template void equalizeLocalEnergy<float>(EqualizeCall<float>& call);
extern template void equalizeLocalEnergy<double>(EqualizeCall<double>& call);

// The inner rectangle xs <= x < xe, ys <= y < ye, where a whole window widened
// by the margin fits in the maps. Bounds in 64 bits: hx + margin may pass 32 bits.
struct InnerRectangle {
    int64_t xs, xe, ys, ye;
    bool empty() const { return xs >= xe || ys >= ye; }
};

template <class T>
InnerRectangle innerRectangle(const EqualizeCall<T>& call) {
    const int64_t borderX = static_cast<int64_t>(call.halfWindowX) + call.margin;
    const int64_t borderY = static_cast<int64_t>(call.halfWindowY) + call.margin;
    return {borderX, call.extentX - borderX, borderY, call.extentY - borderY};
}

namespace plain {
// The steps equalizeLocalEnergy runs, in its order, as the plain loops; all
// but fillBorder are dispatched (core/simd_dispatch.h). Each runs on a part
// of the maps (rows, columns or a block), so that a call may be split.

// The energy table over the rows yBegin <= y < yEnd: E[x][y] is the sum of
// the M map values at (x, y), added in map order, in T.
template <class T>
void buildEnergyTable(const EqualizeCall<T>& call, int64_t yBegin, int64_t yEnd);

// The summed-area table over the columns x0 <= x < x1 and rows y0 <= y < y1:
// S[x][y] is the sum of E over 0..x x 0..y, in T, by the recurrences
// S[0][0] = E[0][0], S[x][0] = E[x][0] + S[x-1][0], S[0][y] = E[0][y] +
// S[0][y-1] and S[x][y] = ((S[x-1][y] + S[x][y-1]) - S[x-1][y-1]) + E[x][y];
// the values it reads at x0 - 1 and y0 - 1 must be done.
template <class T>
void buildSummedAreaBlock(const EqualizeCall<T>& call, int64_t x0, int64_t x1, int64_t y0, int64_t y1);

// The local mean at every index of the inner rectangle r (not empty), and
// their strict maximum G, which it returns.
template <class T>
T computeLocalMeans(const EqualizeCall<T>& call, const InnerRectangle& r);

// Every index outside the inner rectangle takes L at the nearest inner index.
template <class T>
void fillBorder(const EqualizeCall<T>& call, const InnerRectangle& r);

// Every map value of the rows yBegin <= y < yEnd divided by its local mean,
// or by the floor value from G = largest.
template <class T>
void divideMaps(const EqualizeCall<T>& call, T largest, int64_t yBegin, int64_t yEnd);

#define KERNELS_EQUALIZE_STEPS(T)                                                          \
    extern template void buildEnergyTable<T>(const EqualizeCall<T>&, int64_t, int64_t);   \
    extern template T computeLocalMeans<T>(const EqualizeCall<T>&, const InnerRectangle&); \
    extern template void fillBorder<T>(const EqualizeCall<T>&, const InnerRectangle&);    \
    extern template void divideMaps<T>(const EqualizeCall<T>&, T, int64_t, int64_t);      \
    extern template void buildSummedAreaBlock<T>(const EqualizeCall<T>&, int64_t, int64_t, int64_t, int64_t);
KERNELS_EQUALIZE_STEPS(float)
KERNELS_EQUALIZE_STEPS(double)
#undef KERNELS_EQUALIZE_STEPS
}  // namespace plain
