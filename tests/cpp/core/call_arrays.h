#pragma once
// The arrays of a match_score or joint_pursuit call and the call record that
// points into them, shared by the tests and the benchmark (which fill the
// arrays with their own data). Host-free and free of the test framework.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "detect/match_score.h"
#include "pursuit/joint_pursuit.h"

namespace callarrays {

// match_score over N images of extents X[i] x Y[i] and O orientations: the
// pooled maps (grid i + N * o), one score map per image, the K elements and
// the peaks. The sizes are set here; the caller fills the values (and may
// replace whole maps and lists).
struct MatchScoreArrays {
    int O;
    std::vector<double> extentsX, extentsY;
    std::vector<std::vector<float>> pooled, scores;
    std::vector<double> orientation, dx, dy, weight, offset;
    std::vector<float> peakScore;
    std::vector<double> peakX, peakY;

    MatchScoreArrays(const std::vector<int>& X, const std::vector<int>& Y, int orientations)
        : O(orientations), extentsX(X.begin(), X.end()), extentsY(Y.begin(), Y.end()) {
        const size_t N = X.size();
        for (int o = 0; o < O; ++o) {
            for (size_t i = 0; i < N; ++i) pooled.emplace_back(cells(X[i], Y[i]));
        }
        for (size_t i = 0; i < N; ++i) scores.emplace_back(cells(X[i], Y[i]));
        peakScore.assign(N, 0.0f);
        peakX.assign(N, 0.0);
        peakY.assign(N, 0.0);
    }

    // The record over the arrays as they are now (K = the elements' count).
    MatchScoreCall call(double searchFraction) {
        pooledPointers_.clear();
        for (const auto& m : pooled) pooledPointers_.push_back(m.data());
        scorePointers_.clear();
        for (auto& m : scores) scorePointers_.push_back(m.data());
        const int32_t N = static_cast<int32_t>(extentsX.size());
        MatchScoreCall call = {};
        call.imageCount = N;
        call.orientationCount = O;
        call.elementCount = static_cast<int32_t>(orientation.size());
        call.extentsX = extentsX.data();
        call.extentsY = extentsY.data();
        call.elementOrientation = orientation.data();
        call.elementDx = dx.data();
        call.elementDy = dy.data();
        call.elementWeight = weight.data();
        call.elementOffset = offset.data();
        call.pooledMaps = {pooledPointers_.data(), N};
        call.scoreMaps = scorePointers_.data();
        call.peakScore = peakScore.data();
        call.peakX = peakX.data();
        call.peakY = peakY.data();
        call.searchFraction = searchFraction;
        return call;
    }

private:
    static size_t cells(int X, int Y) { return static_cast<size_t>(X > 0 ? X : 0) * (Y > 0 ? Y : 0); }
    std::vector<const float*> pooledPointers_;
    std::vector<float*> scorePointers_;
};

// The shape of a joint_pursuit call: N images of X x Y, O orientations, the
// shift limits L and S, the stamps' half size h and K passes.
struct PursuitShape {
    int N, O, L, S, h, K, X, Y;
};

// The overlap masks of the benchmark's workload: mask (a, b) removes the
// disc of radius h / 2 and, for orientations b within 2 of a, the band
// |along| <= 2h, |across| <= 2 of a's direction.
inline bool removedByWorkloadMask(int O, int h, int a, int b, int dx, int dy) {
    const double theta = a * 3.1415926 / O;
    const int apart = std::abs(a - b);
    const bool near = std::min(apart, O - apart) <= 2;
    const double along = dx * std::cos(theta) + dy * std::sin(theta);
    const double across = -dx * std::sin(theta) + dy * std::cos(theta);
    return dx * dx + dy * dy <= h * h / 4.0 || (near && std::fabs(along) <= 2 * h && std::fabs(across) <= 2);
}

// joint_pursuit's arrays: the response maps (grid i + N * o), the O x O
// overlap masks (mask (a, b) at a + O * b, (4h + 1)^2 each, 1 where nothing is
// removed), O stamps of (2h + 1)^2, the calibration table, the five element
// lists (K + extra entries each) and the canvases (canvases[0] the common
// one, then one per image). The caller fills the values.
struct PursuitArrays {
    PursuitShape shape;
    std::vector<std::vector<float>> responses, canvases;
    std::vector<std::vector<double>> masks, stamps, elements;
    std::vector<double> key, weight, offset;

    PursuitArrays(const PursuitShape& s, int extraElements = 0) : shape(s) {
        const size_t cells = static_cast<size_t>(s.X) * s.Y;
        responses.assign(static_cast<size_t>(s.N) * s.O, std::vector<float>(cells));
        const size_t side = 4 * static_cast<size_t>(s.h) + 1, stampSide = 2 * static_cast<size_t>(s.h) + 1;
        masks.assign(static_cast<size_t>(s.O) * s.O, std::vector<double>(side * side, 1.0));
        stamps.assign(s.O, std::vector<double>(stampSide * stampSide));
        elements.assign(5, std::vector<double>(static_cast<size_t>(s.K + extraElements)));
        canvases.assign(s.N + 1, std::vector<float>(cells));
    }

    // The mask value at (dx, dy), both in -2h .. 2h, of mask (a, b).
    double& mask(int a, int b, int dx, int dy) {
        const int side = 4 * shape.h + 1;
        return masks[a + shape.O * b][(dx + 2 * shape.h) + side * (dy + 2 * shape.h)];
    }

    // The record over the arrays as they are now.
    JointPursuitCall call() {
        responsePointers_.clear();
        for (auto& m : responses) responsePointers_.push_back(m.data());
        maskPointers_.clear();
        for (const auto& m : masks) maskPointers_.push_back(m.data());
        stampPointers_.clear();
        for (const auto& m : stamps) stampPointers_.push_back(m.data());
        canvasPointers_.clear();
        for (size_t i = 1; i < canvases.size(); ++i) canvasPointers_.push_back(canvases[i].data());
        JointPursuitCall call = {};
        call.orientationCount = shape.O;
        call.positionShiftLimit = shape.L;
        call.orientationShiftLimit = shape.S;
        call.elementCount = shape.K;
        call.imageCount = shape.N;
        call.extentX = shape.X;
        call.extentY = shape.Y;
        call.stampHalfSize = shape.h;
        call.calibrationLength = static_cast<int32_t>(key.size());
        call.responseMaps = {responsePointers_.data(), shape.N};
        call.overlapMasks = {maskPointers_.data(), shape.O};
        call.stamps = stampPointers_.data();
        call.calibrationWeight = weight.data();
        call.calibrationKey = key.data();
        call.calibrationOffset = offset.data();
        call.elementOrientation = elements[0].data();
        call.elementX = elements[1].data();
        call.elementY = elements[2].data();
        call.elementWeight = elements[3].data();
        call.elementOffset = elements[4].data();
        call.commonCanvas = canvases[0].data();
        call.canvases = canvasPointers_.data();
        return call;
    }

private:
    std::vector<float*> responsePointers_, canvasPointers_;
    std::vector<const double*> maskPointers_, stampPointers_;
};

}  // namespace callarrays
