// Drawing of a re-fitted template on hand-made fixtures: the clearing of the
// chosen canvas only, the search that places each element, the square-root
// intensity, rounding of element vectors, and what draws nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "detect/render_model.h"
#include "host/own/own_host.h"

namespace {

const float kSentinel = 5.0f;
const int kSpare = 2;  // canvas elements beyond X * Y, which must keep their value

struct Scene {
    int32_t N, O, L, S, h;
    std::vector<int32_t> X, Y;
    std::vector<std::vector<float>> responses;  // cell i + N*o
    std::vector<std::vector<double>> stamps;    // cell o
    std::vector<std::vector<float>> canvases;   // cell i, X*Y + kSpare elements
    std::vector<double> extentsX, extentsY, orientation, ex, ey;
    int32_t displacementX = 0, displacementY = 0;
    std::vector<const float*> responsePointers;
    std::vector<const double*> stampPointers;
    std::vector<float*> canvasPointers;

    Scene(std::vector<int32_t> xs, std::vector<int32_t> ys, int32_t o, int32_t l, int32_t s, int32_t half)
        : N(static_cast<int32_t>(xs.size())), O(o), L(l), S(s), h(half), X(xs), Y(ys) {
        for (int32_t j = 0; j < O; ++j) {
            for (int32_t i = 0; i < N; ++i) responses.emplace_back(cells(i), 0.0f);
        }
        const size_t side = static_cast<size_t>(2 * h + 1);
        for (int32_t j = 0; j < O; ++j) {
            // Stamp o: value 1 + k/8 + o at linear offset k, distinct everywhere.
            std::vector<double> stamp(side * side);
            for (size_t k = 0; k < stamp.size(); ++k) stamp[k] = 1.0 + static_cast<double>(k) / 8.0 + j;
            stamps.push_back(stamp);
        }
        for (int32_t i = 0; i < N; ++i) canvases.emplace_back(cells(i) + kSpare, kSentinel);
        extentsX.assign(X.begin(), X.end());
        extentsY.assign(Y.begin(), Y.end());
    }
    size_t cells(int32_t i) const { return static_cast<size_t>(std::max(X[i], 0) * std::max(Y[i], 0)); }
    float& response(int32_t i, int32_t o, int32_t x, int32_t y) {
        return responses[i + N * o][(x - 1) + X[i] * (y - 1)];
    }
    float canvas(int32_t i, int32_t x, int32_t y) const { return canvases[i][(x - 1) + X[i] * (y - 1)]; }
    double stamp(int32_t o, int32_t dx, int32_t dy) const {
        return stamps[o][(dx + h) + (2 * h + 1) * (dy + h)];
    }
    void element(double o, double x, double y) {
        orientation.push_back(o);
        ex.push_back(x);
        ey.push_back(y);
    }
    void run(int32_t imageNumber) {
        responsePointers.clear();
        for (auto& m : responses) responsePointers.push_back(m.data());
        stampPointers.clear();
        for (auto& m : stamps) stampPointers.push_back(m.data());
        canvasPointers.clear();
        for (auto& m : canvases) canvasPointers.push_back(m.data());
        RenderModelCall call = {};
        call.imageCount = N;
        call.orientationCount = O;
        call.positionShiftLimit = L;
        call.orientationShiftLimit = S;
        call.stampHalfSize = h;
        call.elementCount = static_cast<int32_t>(orientation.size());
        call.displacementX = displacementX;
        call.displacementY = displacementY;
        call.image = imageNumber - 1;
        call.extentsX = extentsX.data();
        call.extentsY = extentsY.data();
        call.responseMaps = {responsePointers.data(), N};
        call.stamps = stampPointers.data();
        call.canvases = canvasPointers.data();
        call.elementOrientation = orientation.data();
        call.elementX = ex.data();
        call.elementY = ey.data();
        renderModel(call);
    }
    // Canvas i as it should be after drawing stamp o at (x0, y0) with
    // intensity sqrt(value) into a cleared canvas, keeping the larger value.
    std::vector<float> drawn(int32_t i, const std::vector<std::tuple<int32_t, int32_t, int32_t, float>>& draws) const {
        std::vector<float> want(cells(i), 0.0f);
        want.resize(cells(i) + kSpare, kSentinel);
        for (const auto& [o, x0, y0, value] : draws) {
            const double intensity = std::sqrt(static_cast<double>(value));
            for (int32_t x = x0 - h; x <= x0 + h; ++x) {
                for (int32_t y = y0 - h; y <= y0 + h; ++y) {
                    if (x < 1 || x > X[i] || y < 1 || y > Y[i]) continue;
                    const float v = static_cast<float>(intensity * stamp(o, x - x0, y - y0));
                    float& cell = want[(x - 1) + X[i] * (y - 1)];
                    if (v > cell) cell = v;
                }
            }
        }
        return want;
    }
};

// Bit-exact comparison of two canvases.
void expectCanvas(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(std::memcmp(&got[k], &want[k], sizeof(float)), 0) << "element " << k << ": " << got[k] << " vs " << want[k];
    }
}

TEST(RenderModel, ZeroShiftLimitsDrawEachElementWhereItIs) {
    // Larger responses one step away and in the other orientations are out of reach.
    Scene s({8}, {8}, 4, 0, 0, 1);
    for (int32_t o = 0; o < 4; ++o) {
        for (int32_t x = 1; x <= 8; ++x) {
            for (int32_t y = 1; y <= 8; ++y) s.response(0, o, x, y) = 50.0f;
        }
    }
    s.response(0, 2, 4, 5) = 6.25f;
    s.response(0, 1, 1, 1) = 2.0f;
    s.element(2, 3, 4);
    s.element(1, 0, 0);  // displaced onto the corner (1, 1): clipped
    s.displacementX = 1;
    s.displacementY = 1;
    s.run(1);
    expectCanvas(s.canvases[0], s.drawn(0, {{2, 4, 5, 6.25f}, {1, 1, 1, 2.0f}}));
    EXPECT_EQ(s.canvas(0, 4, 5), static_cast<float>(2.5 * s.stamp(2, 0, 0)));
}

TEST(RenderModel, EachElementIsReFittedByTheSearch) {
    // O = 4, orientation 0 steps along x. The best response lies one step
    // ahead in orientation 1 (entry 8: step +1, shift +1): that stamp is
    // drawn there. A second element, on a constant region, stays put.
    Scene s({12}, {10}, 4, 1, 1, 1);
    s.response(0, 1, 6, 3) = 9.0f;
    s.response(0, 0, 5, 3) = 4.0f;
    for (int32_t o = 0; o < 4; ++o) {
        for (int32_t x = 8; x <= 11; ++x) {
            for (int32_t y = 6; y <= 9; ++y) s.response(0, o, x, y) = 1.0f;
        }
    }
    s.element(0, 5, 3);
    s.element(3, 9, 8);
    s.run(1);
    expectCanvas(s.canvases[0], s.drawn(0, {{1, 6, 3, 9.0f}, {3, 9, 8, 1.0f}}));
}

TEST(RenderModel, ElementsThatFindNothingPositiveDrawNothing) {
    struct Case {
        const char* what;
        double x, y;
        float value;  // response at (4, 4)
        int32_t displacementX;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"far outside", -100, 4, 3.0f, 0},
        {"two beyond the edge, out of reach of L = 1", 9, 4, 3.0f, 0},
        {"outside by displacement", 4, 4, 3.0f, 40},
        {"at the 32-bit limit", 2147483647.0, 4, 3.0f, 0},
        {"at the negative 32-bit limit", 4, 4, 3.0f, INT32_MIN + 4},
        {"zero response", 4, 4, 0.0f, 0},
        {"negative zero response", 4, 4, -0.0f, 0},
        {"negative response", 4, 4, -2.0f, 0},
        {"NaN response", 4, 4, nan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s({7}, {7}, 1, 1, 0, 2);
        for (int32_t x = 1; x <= 7; ++x) {
            for (int32_t y = 1; y <= 7; ++y) s.response(0, 0, x, y) = -1.0f;
        }
        s.response(0, 0, 4, 4) = c.value;
        for (auto& stamp : s.stamps) stamp[3] = -2.0;  // a negative stamp value must not give -0 either
        s.element(0, c.x, c.y);
        s.displacementX = c.displacementX;
        s.run(1);
        expectCanvas(s.canvases[0], s.drawn(0, {}));
    }
}

TEST(RenderModel, CoordinatesAndOrientationsRoundHalfUp) {
    // h = 0, no moves: each element draws one cell. 2.5 -> 3; -2.5 -> -2,
    // displaced by 5 to 3 (not 2); orientation 0.5 -> 1, -0.5 -> 0 (not -1).
    struct Case {
        double o, x, y;
        int32_t displacementX;
        int32_t wantO, wantX, wantY;
    };
    const std::vector<Case> cases = {
        {0.5, 2.5, 4.0, 0, 1, 3, 4},
        {-0.5, -2.5, 2.4999, 5, 0, 3, 2},
        {1.49, 1.5, 3.5, 0, 1, 2, 4},
    };
    for (const Case& c : cases) {
        Scene s({6}, {6}, 2, 0, 0, 0);
        for (int32_t o = 0; o < 2; ++o) {
            for (int32_t x = 1; x <= 6; ++x) {
                for (int32_t y = 1; y <= 6; ++y) s.response(0, o, x, y) = static_cast<float>(1 + o + 2 * x + 20 * y);
            }
        }
        s.element(c.o, c.x, c.y);
        s.displacementX = c.displacementX;
        s.run(1);
        SCOPED_TRACE(testing::Message() << "element " << c.o << " at " << c.x << "," << c.y);
        expectCanvas(s.canvases[0], s.drawn(0, {{c.wantO, c.wantX, c.wantY, s.response(0, c.wantO, c.wantX, c.wantY)}}));
    }
}

TEST(RenderModel, OverlappingElementsKeepTheLargerValueInEitherOrder) {
    std::vector<float> first;
    for (int order = 0; order < 2; ++order) {
        Scene s({10}, {9}, 2, 0, 0, 2);
        s.response(0, 0, 4, 4) = 4.0f;
        s.response(0, 1, 5, 5) = 2.25f;
        if (order == 0) {
            s.element(0, 4, 4);
            s.element(1, 5, 5);
        } else {
            s.element(1, 5, 5);
            s.element(0, 4, 4);
        }
        s.run(1);
        expectCanvas(s.canvases[0], s.drawn(0, {{0, 4, 4, 4.0f}, {1, 5, 5, 2.25f}}));
        if (order == 0) first = s.canvases[0];
        else expectCanvas(s.canvases[0], first);
    }
}

TEST(RenderModel, DrawsTheChosenImageWithItsOwnExtentsOnly) {
    // Three images of different sizes; the last is drawn. The other images'
    // responses are larger everywhere, so reading the wrong row would show.
    Scene s({5, 6, 3}, {4, 7, 9}, 2, 1, 1, 1);
    for (int32_t i = 0; i < 2; ++i) {
        for (int32_t o = 0; o < 2; ++o) {
            for (auto& v : s.responses[i + 3 * o]) v = 100.0f;
        }
    }
    s.response(2, 1, 2, 8) = 16.0f;
    s.element(1, 2, 8);
    s.element(0, 3, 1);  // no positive response in reach
    const std::vector<std::vector<float>> others = {s.canvases[0], s.canvases[1]};
    const size_t before = ownhost::liveBlockCount();
    s.run(3);
    EXPECT_EQ(ownhost::liveBlockCount(), before);  // the neighbourhood table was released
    expectCanvas(s.canvases[2], s.drawn(2, {{1, 2, 8, 16.0f}}));
    expectCanvas(s.canvases[0], others[0]);
    expectCanvas(s.canvases[1], others[1]);
}

TEST(RenderModel, NoElementsOnlyClearTheCanvas) {
    Scene s({4}, {3}, 1, 0, 0, 0);
    s.run(1);
    expectCanvas(s.canvases[0], s.drawn(0, {}));
}

TEST(RenderModel, AnImageWithoutPositionsIsNotCleared) {
    Scene s({0}, {5}, 1, 1, 0, 1);
    s.element(0, 1, 1);
    s.run(1);
    expectCanvas(s.canvases[0], std::vector<float>(kSpare, kSentinel));
}

}  // namespace
