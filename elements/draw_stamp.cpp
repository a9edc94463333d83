#include "elements/draw_stamp.h"

#include <algorithm>

void drawStamp(float* canvas, int32_t extentX, int32_t extentY, const StampSet& stamps, int32_t orientation,
               int32_t x0, int32_t y0, double intensity) {
    const int64_t h = stamps.halfSize;
    const int64_t side = 2 * h + 1;
    const double* stamp = stamps.stamps[orientation];
    // The square clipped to the canvas: the cells inside, in the same order
    // (x outermost, y innermost). Bounds in 64 bits, so no centre can wrap.
    const int64_t xFirst = std::max<int64_t>(1, x0 - h);
    const int64_t xLast = std::min<int64_t>(extentX, x0 + h);
    const int64_t yFirst = std::max<int64_t>(1, y0 - h);
    const int64_t yLast = std::min<int64_t>(extentY, y0 + h);
    for (int64_t x = xFirst; x <= xLast; ++x) {
        for (int64_t y = yFirst; y <= yLast; ++y) {
            const float v = static_cast<float>(intensity * stamp[(x - x0 + h) + side * (y - y0 + h)]);
            float& cell = canvas[(x - 1) + static_cast<int64_t>(extentX) * (y - 1)];
            if (v > cell) cell = v;
        }
    }
}
