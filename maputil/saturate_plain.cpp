/*
 * Saturates one image's maps in place, value by value, taking every orientation at a position
 * before moving on.
 */
#include "maputil/saturate.h"

#include "maputil/saturating_transform.h"

void plain::saturateImage(const SaturateCall& call, int32_t image, int32_t extentX, int32_t extentY) {
    // 64-bit counters: an extent of INT32_MAX must not wrap the loop.
    for (int64_t x = 1; x <= extentX; ++x) {
        for (int64_t y = 1; y <= extentY; ++y) {
            // Column-major, from 1-based x and y: extentX 5, x 2, y 3 gives 1 + 5 * 2 = 11.
            const int64_t offset = (x - 1) + static_cast<int64_t>(extentX) * (y - 1);
            for (int32_t o = 0; o < call.orientationCount; ++o) {
                float* value = call.responseMaps.map(image, o) + offset;
                *value = static_cast<float>(saturatingTransform(static_cast<double>(*value), call.saturationLevel));
            }
        }
    }
}
