#pragma once
// Synthetic oriented-filter responses for the benchmark: non-negative weak
// noise plus short oriented segments, strongest in the segment's own
// orientation and weaker in its neighbours.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

// maps[i + N * o]: N images x O orientations of X x Y singles.
inline std::vector<std::vector<float>> makeResponseMaps(int N, int O, int X, int Y, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(0.0f, 0.05f);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::vector<float>> maps(static_cast<size_t>(N) * O, std::vector<float>(static_cast<size_t>(X) * Y));
    for (auto& m : maps) {
        for (float& v : m) v = noise(rng);
    }
    const int segments = (X * Y) / 300;
    for (int i = 0; i < N; ++i) {
        for (int s = 0; s < segments; ++s) {
            const int o = static_cast<int>(unit(rng) * O) % O;
            const double cx = 1 + unit(rng) * (X - 1), cy = 1 + unit(rng) * (Y - 1);
            const double theta = o * 3.1415926 / O;
            const float strength = static_cast<float>(0.5 + unit(rng));
            for (int t = -4; t <= 4; ++t) {
                const int x = static_cast<int>(std::lround(cx + t * std::cos(theta)));
                const int y = static_cast<int>(std::lround(cy + t * std::sin(theta)));
                if (x < 1 || x > X || y < 1 || y > Y) continue;
                const size_t at = static_cast<size_t>(x - 1) + static_cast<size_t>(X) * (y - 1);
                for (int d = -1; d <= 1; ++d) {
                    const int b = ((o + d) % O + O) % O;
                    const float v = (d == 0) ? strength : strength * 0.4f;
                    float& cell = maps[i + static_cast<size_t>(N) * b][at];
                    if (v > cell) cell = v;
                }
            }
        }
    }
    return maps;
}

}  // namespace bench
