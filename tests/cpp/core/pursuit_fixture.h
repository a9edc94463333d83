#pragma once
// A generated joint_pursuit call: responses, masks of several kinds, stamps,
// a calibration table with -0 entries, and outputs pre-filled so that every
// write shows. Shared by the fast-path and the thread tests.
#include <limits>
#include <random>
#include <vector>

#include "call_arrays.h"
#include "fast_test_support.h"
#include "pursuit/joint_pursuit.h"

namespace pursuittest {

using fasttest::Values;

enum class Masks {
    Workload,  // the benchmark's masks (callarrays::removedByWorkloadMask), with zeros of both signs
    Mixed,     // +0, -0, NaN, 1, 0.5 and 2 at random
    Zeros,     // everything removed
    Ones,      // nothing removed
};

struct PursuitCase {
    int N, O, L, S, h, K, X, Y;
    Values values;
    Masks masks;
};

struct PursuitData : callarrays::PursuitArrays {
    PursuitCase c;

    PursuitData(const PursuitCase& pc, unsigned seed)
        : PursuitArrays({pc.N, pc.O, pc.L, pc.S, pc.h, pc.K, pc.X, pc.Y}, 2), c(pc) {
        std::mt19937 rng(seed);
        const int cells = c.X * c.Y;
        for (auto& m : responses) m = fasttest::drawMap(rng, cells, c.values);
        std::uniform_int_distribution<int> pick(0, 5);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double mixed[6] = {0.0, -0.0, nan, 1.0, 0.5, 2.0};
        for (int b = 0; b < c.O; ++b) {
            for (int a = 0; a < c.O; ++a) {
                for (int dy = -2 * c.h; dy <= 2 * c.h; ++dy) {
                    for (int dx = -2 * c.h; dx <= 2 * c.h; ++dx) {
                        double& f = mask(a, b, dx, dy);
                        switch (c.masks) {
                            case Masks::Workload:
                                if (callarrays::removedByWorkloadMask(c.O, c.h, a, b, dx, dy)) {
                                    f = (dx + dy) % 2 ? -0.0 : 0.0;
                                }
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
            }
        }
        std::uniform_real_distribution<double> stampValue(-0.5, 1.0);
        for (auto& s : stamps) {
            for (double& v : s) v = stampValue(rng);
        }
        key = {-1e300, -1.0, 0.0, 0.5, 1.0, 2.0, 4.0};
        // -0 at the key 0: a mean of -0 and one of +0 give different bits.
        weight = {3.0, 2.0, -0.0, 0.5, -1.0, 7.0, 8.0};
        offset = {0.0, 0.25, -0.0, 1.5, 2.0, 2.5, 9.0};
        for (auto& e : elements) std::fill(e.begin(), e.end(), -7.0);
        for (auto& m : canvases) std::fill(m.begin(), m.end(), 5.0f);
    }

    void run() {
        JointPursuitCall record = call();
        jointPursuit(record);
    }
};

}  // namespace pursuittest
