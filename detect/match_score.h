#pragma once
// Scoring of one template over N images: for every reference position of a
// central search region of each image, the sum over the elements of
// weight * (pooled value at the displaced position) - offset, accumulated in
// element order and rounded to single after each element; then each image's
// peak score and its 1-based position.
#include <cstdint>

#include "core/map_grid.h"

struct MatchScoreCall {
    int32_t imageCount;        // N
    int32_t orientationCount;  // O, columns of the pooled grid
    int32_t elementCount;      // K; 0 leaves every region at zero
    const double* extentsX;    // N entries, read through roundArg
    const double* extentsY;
    const double* elementOrientation;  // K entries, through roundArg: 0-based orientation
    const double* elementDx;           // through roundArg: displacement from the reference position
    const double* elementDy;
    const double* elementWeight;       // plain doubles
    const double* elementOffset;
    MapGrid<const float> pooledMaps;   // N rows (images) x O columns (orientations)
    float* const* scoreMaps;           // N pointers, written inside the search region only
    float* peakScore;                  // N entries each
    double* peakX;
    double* peakY;
    double searchFraction;             // f

    // The image being scored, set before accumulateScoreMap and findScorePeak.
    int32_t extentX;
    int32_t extentY;
    int32_t xStart, xEnd;
    int32_t yStart, yEnd;
};

// Search region along an axis of extent n: start = floor((n*0.5 - n*f) + 0.5),
// end = floor((n*f + n*0.5) + 0.5), in double, inclusive at both ends; empty
// when start > end. The region of an image is the product of its two axes.
struct SearchBounds {
    double start;
    double end;
};
SearchBounds searchBounds(int32_t extent, double fraction);

// True when the region of an extentX x extentY image is empty (on either
// axis) or lies inside 1..extentX x 1..extentY, so that scoring it reads and
// writes nothing outside the maps.
bool searchRegionFits(int32_t extentX, int32_t extentY, double fraction);

// Sets xStart .. yEnd of the record from its extentX, extentY and
// searchFraction. An empty region becomes 1..0 on both axes (its bounds may
// lie beyond 32 bits); a non-empty one must fit (searchRegionFits).
void setSearchRegion(MatchScoreCall& call);

// The kernel of match_score: scores every image in turn; with N < 1 writes
// nothing.
void matchScore(MatchScoreCall& call);

namespace plain {
// The steps matchScore dispatches (core/simd_dispatch.h), per image, as the
// plain loops.

// Clears the search region of score map `image`, then adds every element.
void accumulateScoreMap(MatchScoreCall& call, int32_t image);

// Scans the search region in order (x outer, y inner) for the first score
// strictly above -1e10 and above every earlier one; writes entry `image` of
// peakScore, peakX and peakY. With no such score: -1e10 at position (0, 0).
void findScorePeak(MatchScoreCall& call, int32_t image);
}  // namespace plain
