// Stamp drawing into a single-precision canvas: clipping, the strict
// per-cell maximum, rounding once, and values that must never enter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "elements/draw_stamp.h"

namespace {

// Equality on floats calls -0 and +0 equal and NaN unequal to itself, so checks that care about
// either compare these bits instead.
uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// A canvas of X x Y cells and the stamps of O orientations of half-size h.
struct Scene {
    int X, Y, h;
    std::vector<float> canvas;
    std::vector<std::vector<double>> stampValues;
    // These point into the inner buffers of stampValues and are filled once by the constructor.
    // Resizing a stamp or copying a Scene would leave them aimed at the wrong storage.
    std::vector<const double*> stampPointers;

    // Every stamp value starts at 1.0, so a test that sets one value still draws 1.0 times the
    // intensity from the others.
    Scene(int x, int y, int halfSize, int orientations = 1)
        : X(x), Y(y), h(halfSize), canvas(x * y, 0.0f),
          stampValues(orientations, std::vector<double>((2 * halfSize + 1) * (2 * halfSize + 1), 1.0)) {
        for (auto& s : stampValues) stampPointers.push_back(s.data());
    }
    // Stamp value at displacement (dx, dy) of orientation o.
    double& stamp(int o, int dx, int dy) { return stampValues[o][(dx + h) + (2 * h + 1) * (dy + h)]; }
    // Coordinates start at 1 and x runs fastest: with X = 4, cell (4, 1) is index 3 and cell (1,
    // 2) is index 4.
    float& at(int x, int y) { return canvas[(x - 1) + X * (y - 1)]; }
    void draw(int o, int x0, int y0, double intensity) {
        drawStamp(canvas.data(), X, Y, {stampPointers.data(), h}, o, x0, y0, intensity);
    }
    std::vector<uint32_t> bits() const {
        std::vector<uint32_t> b;
        for (float v : canvas) b.push_back(bitsOf(v));
        return b;
    }
};

struct ClipCase {
    const char* what;
    int x0, y0;
    // Worked out by hand, so it also checks the inside test in the loop. Centre (1, 3) with h = 2
    // covers columns 1..3 and rows 1..5, giving 15.
    int cellsDrawn;
};

TEST(DrawStamp, ClipsToTheCanvas) {
    const std::vector<ClipCase> cases = {
        {"inside", 4, 3, 25},
        {"corner (1, 1)", 1, 1, 9},            // (h + 1)^2
        {"opposite corner", 7, 6, 9},
        {"one outside the corner", 0, 0, 4},   // h^2
        {"on the border", 1, 3, 15},
        {"centre h outside: column x = 1 only", -1, 3, 5},
        {"centre h + 1 outside", -2, 3, 0},
        {"far outside", 2147483647, -2147483647 - 1, 0},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s(7, 6, 2);
        for (int dx = -2; dx <= 2; ++dx) {
            // Runs from 1 to 45. Distinct values expose a shifted or transposed stamp, and
            // positive ones all beat the empty canvas.
            for (int dy = -2; dy <= 2; ++dy) s.stamp(0, dx, dy) = 10 * (dx + 2) + (dy + 2) + 1;  // all distinct, > 0
        }
        s.draw(0, c.x0, c.y0, 1.0);
        int drawn = 0;
        for (int x = 1; x <= s.X; ++x) {
            for (int y = 1; y <= s.Y; ++y) {
                // Widened first because the far outside case would overflow int: 1 - (-2147483648)
                // is 2147483649.
                const bool inside = std::abs(static_cast<int64_t>(x) - c.x0) <= 2 &&
                                    std::abs(static_cast<int64_t>(y) - c.y0) <= 2;
                if (inside) {
                    ++drawn;
                    EXPECT_EQ(s.at(x, y), s.stamp(0, x - c.x0, y - c.y0)) << x << "," << y;
                } else {
                    EXPECT_EQ(bitsOf(s.at(x, y)), 0u) << x << "," << y;
                }
            }
        }
        EXPECT_EQ(drawn, c.cellsDrawn);
    }
}

TEST(DrawStamp, ValuesThatNeverEnterACellHoldingZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double intensity;
        double stampValue;
    };
    const std::vector<Case> cases = {
        {"intensity 0 draws +0 and -0", 0.0, -3.0},
        {"intensity 0 on positive stamp", 0.0, 3.0},
        {"negative intensity", -2.0, 1.5},
        {"negative stamp values", 2.0, -1.5},
        {"NaN intensity (square root of a negative)", std::sqrt(-1.0), 2.0},
        {"NaN stamp value", 1.0, nan},
        {"-0 stamp value", 5.0, -0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s(5, 5, 1);
        // Fills all nine stamp values, so the draw at (3, 3) offers the same product to cells 2..4
        // on both axes.
        for (double& v : s.stampValues[0]) v = c.stampValue;
        s.draw(0, 3, 3, c.intensity);
        // Comparing bits matters here: a stored -0 would pass a float comparison with 0.
        EXPECT_EQ(s.bits(), std::vector<uint32_t>(25, 0u)) << "every cell keeps +0";
    }
    // A drawn value equal to the cell's leaves it: -0 onto +0, and 2 onto 2.
    Scene s(3, 3, 1);
    s.at(2, 2) = 2.0f;
    s.stamp(0, 0, 0) = 2.0;
    s.draw(0, 2, 2, 1.0);
    EXPECT_EQ(s.at(2, 2), 2.0f);
}

TEST(DrawStamp, RoundsTheDoubleProductOnce) {
    // 0.1 * 0.3 in double rounds to 0.03f; rounding each factor to single
    // first would give the next single up.
    Scene s(1, 1, 0);
    s.stamp(0, 0, 0) = 0.3;
    s.draw(0, 1, 1, 0.1);
    EXPECT_EQ(bitsOf(s.at(1, 1)), 0x3cf5c28fu);
}

TEST(DrawStamp, OverlappingStampsInEitherOrderGiveTheCellwiseMaximum) {
    Scene a(9, 8, 2, 2), b(9, 8, 2, 2);
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // The remainder 0..2000 maps to -4..4, with 1000 giving 0, so both signs occur. The fixed
        // seed repeats the same stamps on every run.
        return static_cast<double>((seed >> 8) % 2001) / 250.0 - 4.0;  // -4 .. 4 in quarter-ish steps
    };
    for (int o = 0; o < 2; ++o) {
        for (double& v : a.stampValues[o]) v = next();
        b.stampValues[o] = a.stampValues[o];
    }
    // This stamp covers columns 2..6 and rows 2..6, the other columns 3..7 and rows 1..5. They
    // share 16 cells, where the drawing order could show.
    a.draw(0, 4, 4, 1.5);
    a.draw(1, 5, 3, 0.75);
    b.draw(1, 5, 3, 0.75);
    b.draw(0, 4, 4, 1.5);
    EXPECT_EQ(a.bits(), b.bits());
    // Each cell is the largest of 0 and the values drawn into it.
    for (int x = 1; x <= 9; ++x) {
        for (int y = 1; y <= 8; ++y) {
            float want = 0.0f;
            if (std::abs(x - 4) <= 2 && std::abs(y - 4) <= 2) {
                // The product is formed in double and rounded once, since rounding the factors
                // first could miss the drawn value by one bit.
                want = std::max(want, static_cast<float>(1.5 * a.stamp(0, x - 4, y - 4)));
            }
            if (std::abs(x - 5) <= 2 && std::abs(y - 3) <= 2) {
                want = std::max(want, static_cast<float>(0.75 * a.stamp(1, x - 5, y - 3)));
            }
            EXPECT_EQ(a.at(x, y), want) << x << "," << y;
        }
    }
}

TEST(DrawStamp, HalfSizeZeroDrawsOneCell) {
    Scene s(4, 3, 0, 3);
    s.stamp(2, 0, 0) = 7.0;
    s.draw(2, 4, 1, 0.5);
    // Without clipping in x, column 5 would land on index 4, which is cell (1, 2), and the full
    // canvas comparison would catch it.
    s.draw(2, 5, 1, 9.0);  // outside: nothing
    std::vector<float> want(12, 0.0f);
    // Index 3 is cell (4, 1), holding 7.0 * 0.5. Orientations 0 and 1 still hold 1.0 and would
    // give 0.5, so the value also proves which stamp was used.
    want[3] = 3.5f;
    EXPECT_EQ(s.canvas, want);
}

}  // namespace
