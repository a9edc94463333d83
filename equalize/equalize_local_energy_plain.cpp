#include "equalize/equalize_local_energy.h"

namespace {

// Element (x, y), 0-based, of a column-major map of extent X.
inline int64_t elementOffset(int64_t x, int64_t y, int32_t extentX) {
    return x + static_cast<int64_t>(extentX) * y;
}

}  // namespace

// E[x][y] is the sum of the M map values at (x, y), added in map order, in T.
template <class T>
void plain::buildEnergyTable(const EqualizeCall<T>& call, int64_t yBegin, int64_t yEnd) {
    T** E = call.energyTable;
    for (int64_t x = 0; x < call.extentX; ++x) {
        for (int64_t y = yBegin; y < yEnd; ++y) {
            const int64_t offset = elementOffset(x, y, call.extentX);
            for (int32_t m = 0; m < call.mapCount; ++m) E[x][y] = E[x][y] + call.maps.map(m, 0)[offset];
        }
    }
}

// The local mean at every inner index, and their strict maximum G. The
// window sum is formed in T; its three divisions in double, rounded once to T.
template <class T>
T plain::computeLocalMeans(const EqualizeCall<T>& call, const InnerRectangle& r) {
    T** S = call.summedAreaTable;
    T** L = call.localMeanTable;
    const int64_t hx = call.halfWindowX;
    const int64_t hy = call.halfWindowY;
    const double spanX = static_cast<double>(2 * hx + 1);
    const double spanY = static_cast<double>(2 * hy + 1);
    const double maps = static_cast<double>(call.mapCount);
    T largest = static_cast<T>(-1e10);
    for (int64_t x = r.xs; x < r.xe; ++x) {
        for (int64_t y = r.ys; y < r.ye; ++y) {
            const T windowSum =
                ((S[x + hx][y + hy] - S[x - hx - 1][y + hy]) - S[x + hx][y - hy - 1]) + S[x - hx - 1][y - hy - 1];
            L[x][y] = static_cast<T>(static_cast<double>(windowSum) / spanX / spanY / maps);
            if (L[x][y] > largest) largest = L[x][y];
        }
    }
    return largest;
}

namespace {

// Copies L at (sourceX, sourceY) into every index of x0..x1-1 x y0..y1-1.
template <class T>
void fillCorner(T** L, int64_t x0, int64_t x1, int64_t y0, int64_t y1, int64_t sourceX, int64_t sourceY) {
    for (int64_t x = x0; x < x1; ++x) {
        for (int64_t y = y0; y < y1; ++y) L[x][y] = L[sourceX][sourceY];
    }
}

}  // namespace

// Every index outside the inner rectangle takes L at the nearest inner index:
// four corners, then the two bands along y (copying along x), then the two
// bands along x (copying along y).
template <class T>
void plain::fillBorder(const EqualizeCall<T>& call, const InnerRectangle& r) {
    T** L = call.localMeanTable;
    const int64_t X = call.extentX;
    const int64_t Y = call.extentY;
    fillCorner(L, 0, r.xs, 0, r.ys, r.xs, r.ys);
    fillCorner(L, 0, r.xs, r.ye, Y, r.xs, r.ye - 1);
    fillCorner(L, r.xe, X, 0, r.ys, r.xe - 1, r.ys);
    fillCorner(L, r.xe, X, r.ye, Y, r.xe - 1, r.ye - 1);
    for (int64_t x = 0; x < r.xs; ++x) {
        for (int64_t y = r.ys; y < r.ye; ++y) L[x][y] = L[r.xs][y];
    }
    for (int64_t x = r.xe; x < X; ++x) {
        for (int64_t y = r.ys; y < r.ye; ++y) L[x][y] = L[r.xe - 1][y];
    }
    for (int64_t x = r.xs; x < r.xe; ++x) {
        for (int64_t y = 0; y < r.ys; ++y) L[x][y] = L[x][r.ys];
    }
    for (int64_t x = r.xs; x < r.xe; ++x) {
        for (int64_t y = r.ye; y < Y; ++y) L[x][y] = L[x][r.ye - 1];
    }
}

// Divides every map value by its local mean, or by the floor value t = G * f
// (double) where the local mean is not strictly above it; a NaN local mean
// takes t. The divisor is rounded to T and the division is in T.
template <class T>
void plain::divideMaps(const EqualizeCall<T>& call, T largest, int64_t yBegin, int64_t yEnd) {
    T** L = call.localMeanTable;
    const double floorValue = static_cast<double>(largest) * call.floorFraction;
    const T floorDivisor = static_cast<T>(floorValue);
    for (int64_t x = 0; x < call.extentX; ++x) {
        for (int64_t y = yBegin; y < yEnd; ++y) {
            const T divisor = static_cast<double>(L[x][y]) > floorValue ? L[x][y] : floorDivisor;
            const int64_t offset = elementOffset(x, y, call.extentX);
            for (int32_t m = 0; m < call.mapCount; ++m) {
                T* map = call.maps.map(m, 0);
                map[offset] = map[offset] / divisor;
            }
        }
    }
}

template <class T>
void plain::buildSummedAreaBlock(const EqualizeCall<T>& call, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
    T** E = call.energyTable;
    T** S = call.summedAreaTable;
    for (int64_t x = x0; x < x1; ++x) {
        for (int64_t y = y0; y < y1; ++y) {
            if (x == 0 && y == 0) {
                S[0][0] = E[0][0];
            } else if (y == 0) {
                S[x][0] = E[x][0] + S[x - 1][0];
            } else if (x == 0) {
                S[0][y] = E[0][y] + S[0][y - 1];
            } else {
                S[x][y] = ((S[x - 1][y] + S[x][y - 1]) - S[x - 1][y - 1]) + E[x][y];
            }
        }
    }
}

#define KERNELS_EQUALIZE_STEPS(T)                                                                  \
    template void plain::buildEnergyTable<T>(const EqualizeCall<T>&, int64_t, int64_t);           \
    template T plain::computeLocalMeans<T>(const EqualizeCall<T>&, const InnerRectangle&);        \
    template void plain::fillBorder<T>(const EqualizeCall<T>&, const InnerRectangle&);            \
    template void plain::divideMaps<T>(const EqualizeCall<T>&, T, int64_t, int64_t);              \
    template void plain::buildSummedAreaBlock<T>(const EqualizeCall<T>&, int64_t, int64_t, int64_t, int64_t);
KERNELS_EQUALIZE_STEPS(float)
KERNELS_EQUALIZE_STEPS(double)
#undef KERNELS_EQUALIZE_STEPS
