#pragma once
// A generated joint_pursuit call: responses, masks of several kinds, stamps,
// a calibration table with -0 entries, and outputs pre-filled so that every
// write shows. Shared by the fast-path and the thread tests.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "fast_test_support.h"
#include "pursuit/joint_pursuit.h"

namespace pursuittest {

using fasttest::Values;

enum class Masks {
    Workload,  // 0 in the disc of radius h / 2 and along the element for nearby orientations, else 1
    Mixed,     // +0, -0, NaN, 1, 0.5 and 2 at random
    Zeros,     // everything removed
    Ones,      // nothing removed
};

struct PursuitCase {
    int N, O, L, S, h, K, X, Y;
    Values values;
    Masks masks;
};

struct PursuitData {
    PursuitCase c;
    std::vector<std::vector<float>> responses, canvases;
    std::vector<std::vector<double>> masks, stamps, elements;
    std::vector<float*> responsePointers, canvasPointers;
    std::vector<const double*> maskPointers, stampPointers;
    std::vector<double> key, weight, offset;

    PursuitData(const PursuitCase& pc, unsigned seed) : c(pc) {
        std::mt19937 rng(seed);
        const int cells = c.X * c.Y;
        for (int k = 0; k < c.N * c.O; ++k) responses.push_back(fasttest::drawMap(rng, cells, c.values));
        for (auto& m : responses) responsePointers.push_back(m.data());
        const int side = 4 * c.h + 1;
        std::uniform_int_distribution<int> pick(0, 5);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double mixed[6] = {0.0, -0.0, nan, 1.0, 0.5, 2.0};
        masks.resize(c.O * c.O);  // mask (a, b) at a + O * b
        for (int b = 0; b < c.O; ++b) {
            for (int a = 0; a < c.O; ++a) {
                std::vector<double> m(side * side, 1.0);
                const double theta = a * 3.1415926 / c.O;
                const int apart = std::abs(a - b);
                const bool near = std::min(apart, c.O - apart) <= 2;
                for (int dy = -2 * c.h; dy <= 2 * c.h; ++dy) {
                    for (int dx = -2 * c.h; dx <= 2 * c.h; ++dx) {
                        double& f = m[(dx + 2 * c.h) + side * (dy + 2 * c.h)];
                        const double along = dx * std::cos(theta) + dy * std::sin(theta);
                        const double across = -dx * std::sin(theta) + dy * std::cos(theta);
                        switch (c.masks) {
                            case Masks::Workload:
                                if (dx * dx + dy * dy <= c.h * c.h / 4.0 ||
                                    (near && std::fabs(along) <= 2 * c.h && std::fabs(across) <= 2))
                                    f = (dx + dy) % 2 ? -0.0 : 0.0;
                                break;
                            case Masks::Mixed:
                                f = mixed[pick(rng)];
                                break;
                            case Masks::Zeros:
                                f = 0.0;
                                break;
                            case Masks::Ones:
                                break;
                        }
                    }
                }
                masks[a + c.O * b] = m;
            }
        }
        for (auto& m : masks) maskPointers.push_back(m.data());
        const int stampSide = 2 * c.h + 1;
        std::uniform_real_distribution<double> stampValue(-0.5, 1.0);
        for (int o = 0; o < c.O; ++o) {
            std::vector<double> s(stampSide * stampSide);
            for (double& v : s) v = stampValue(rng);
            stamps.push_back(s);
        }
        for (auto& s : stamps) stampPointers.push_back(s.data());
        key = {-1e300, -1.0, 0.0, 0.5, 1.0, 2.0, 4.0};
        // -0 at the key 0: a mean of -0 and one of +0 give different bits.
        weight = {3.0, 2.0, -0.0, 0.5, -1.0, 7.0, 8.0};
        offset = {0.0, 0.25, -0.0, 1.5, 2.0, 2.5, 9.0};
        elements.assign(5, std::vector<double>(c.K + 2, -7.0));
        canvases.assign(c.N + 1, std::vector<float>(cells, 5.0f));
        for (int i = 1; i <= c.N; ++i) canvasPointers.push_back(canvases[i].data());
    }

    void run() {
        JointPursuitCall call = {};
        call.orientationCount = c.O;
        call.positionShiftLimit = c.L;
        call.orientationShiftLimit = c.S;
        call.elementCount = c.K;
        call.imageCount = c.N;
        call.extentX = c.X;
        call.extentY = c.Y;
        call.stampHalfSize = c.h;
        call.calibrationLength = static_cast<int32_t>(key.size());
        call.responseMaps = {responsePointers.data(), c.N};
        call.overlapMasks = {maskPointers.data(), c.O};
        call.stamps = stampPointers.data();
        call.calibrationWeight = weight.data();
        call.calibrationKey = key.data();
        call.calibrationOffset = offset.data();
        call.elementOrientation = elements[0].data();
        call.elementX = elements[1].data();
        call.elementY = elements[2].data();
        call.elementWeight = elements[3].data();
        call.elementOffset = elements[4].data();
        call.commonCanvas = canvases[0].data();
        call.canvases = canvasPointers.data();
        jointPursuit(call);
    }
};

}  // namespace pursuittest
