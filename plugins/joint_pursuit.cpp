// joint_pursuit: checks the arguments, gathers the map tables, runs the kernel.
#include <cstdint>

#include "host/argument_table.h"
#include "pursuit/joint_pursuit.h"

namespace {

// The response grid's cell array may have more rows than images.
struct Record : JointPursuitCall {
    // Read from the arguments and used as the row count of the response cell array; the kernel's
    // own struct has no such field.
    int32_t responseRows;
};

using C = Record;
using A = ArgumentsOf<C>;

// Two stamps of side 2h + 1 can overlap at displacements from -2h to 2h on each axis, which makes
// 4h + 1 lines: h = 2 needs 9 x 9 = 81 values per mask. The cast comes first because 4h leaves 32
// bits for a large h.
CellNeed everyMask(const C& call) {
    const int64_t side = 4 * static_cast<int64_t>(call.stampHalfSize) + 1;
    return everyCell(checkedProduct(side, side));
}
// Half size 2 needs 5 x 5 = 25 values per stamp.
CellNeed everyStamp(const C& call) {
    const int64_t side = 2 * static_cast<int64_t>(call.stampHalfSize) + 1;
    return everyCell(checkedProduct(side, side));
}

// These counts hold member pointers, not numbers, so each is worked out from the values of the
// call at hand.
constexpr Count<C> kPerCalibrationRow = A::countOf(&C::calibrationLength);
constexpr Count<C> kPerElement = A::countOf(&C::elementCount);
constexpr Count<C> kPerMap = A::countOf(&C::extentX, &C::extentY);
const Argument<C> kArguments[] = {
    A::integer("orientationCount", &C::orientationCount, 1, A::kMax),
    A::integer("positionShiftLimit", &C::positionShiftLimit, 0, A::kMax),
    A::integer("orientationShiftLimit", &C::orientationShiftLimit, 0, A::valueOf(&C::orientationCount)),
    A::integer("elementCount", &C::elementCount, 1, A::kMax),
    A::integer("responseRows", &C::responseRows, 1, A::kMax),
    A::integer("imageCount", &C::imageCount, 1, A::kMax),
    A::integer("extentX", &C::extentX, 1, A::kMax),
    A::integer("extentY", &C::extentY, 1, A::kMax),
    A::cells("responseMaps", &C::responseMaps,
             A::grid(&C::imageCount, &C::orientationCount).withCellRows(&C::responseRows).holding(kPerMap)),
    A::integer("stampHalfSize", &C::stampHalfSize, 0, A::kMax),
    A::cells("overlapMasks", &C::overlapMasks, A::grid(&C::orientationCount, &C::orientationCount).needing(everyMask)),
    A::cells("stamps", &C::stamps, A::grid(&C::orientationCount).needing(everyStamp)),
    A::integer("calibrationLength", &C::calibrationLength, 1, A::kMax),
    A::array("calibrationWeight", &C::calibrationWeight, kPerCalibrationRow),
    A::array("calibrationKey", &C::calibrationKey, kPerCalibrationRow),
    A::array("calibrationOffset", &C::calibrationOffset, kPerCalibrationRow),
    A::array("elementOrientation", &C::elementOrientation, kPerElement),
    A::array("elementX", &C::elementX, kPerElement),
    A::array("elementY", &C::elementY, kPerElement),
    A::array("elementWeight", &C::elementWeight, kPerElement),
    A::array("elementOffset", &C::elementOffset, kPerElement),
    A::array("commonCanvas", &C::commonCanvas, kPerMap),
    A::cells("canvases", &C::canvases, A::grid(&C::imageCount).holding(kPerMap)),
};

// Scratch tables must be countable in 32 bits and sized in bytes.
const int64_t kMaxCells = INT32_MAX;
const int64_t kMaxBytes = INT64_MAX / 4;

// The scalars together: the interior where elements are placed (it bounds L
// by the extents, so L needs no clamp), then the sizes of the kernel's tables.
void checkSizes(const PluginIntake<C>& in, C& call) {
    const int64_t O = call.orientationCount, L = call.positionShiftLimit, X = call.extentX, Y = call.extentY;
    const int64_t h = call.stampHalfSize;
    const int32_t N = call.imageCount, R = call.responseRows;
    // Each image takes one row of the cell array. Spare rows are accepted: 5 rows with 3 images
    // pass, 2 rows do not.
    in.require(&C::responseRows, R >= N, "outOfRange", "must be at least imageCount (%d), got %d.", N, R);
    // The pointer type names JointPursuitCall because the extents are declared there, although
    // they are written through C.
    for (int32_t JointPursuitCall::* extent : {&C::extentX, &C::extentY}) {
        // With L = 3 and h = 5 the least extent is 2 * 8 + 3 = 19; taking L + h off both sides
        // leaves 3 lines. The arithmetic is in 64 bits, so large limits do not wrap.
        const int64_t least = 2 * (L + h) + 3;
        in.require(extent, call.*extent >= least, "outOfRange",
                   "must be at least 2*positionShiftLimit + 2*stampHalfSize + 3 = %lld, so that the interior where "
                   "elements are placed is not empty; got %d.",
                   static_cast<long long>(least), static_cast<int>(call.*extent));
    }
    checkNeighbourhood(in, in.argument(&C::positionShiftLimit), call.orientationCount, call.positionShiftLimit,
                       call.orientationShiftLimit);
    // For 10 images and 16 orientations, pooling is 21 * 16 = 336 maps.
    const int64_t cells = X * Y, pooling = checkedProduct(2 * static_cast<int64_t>(N) + 1, O);
    // Keep this ahead of the next check, which forms 4 * cells: two extents near INT32_MAX give
    // about 2^62 cells, and four times that no longer fits in 64 bits.
    in.require(&C::extentX, cells <= kMaxCells, "tooLarge",
               "and extentY give maps of %lld cells, more than a table can hold.", static_cast<long long>(cells));
    // N is 32-bit but O is 64-bit, so N * O is formed in 64 bits.
    in.require(&C::imageCount, N * O <= kMaxCells && checkedProduct(pooling, 4 * cells) <= kMaxBytes, "tooLarge",
               "and orientationCount give (2N + 1)*O = %lld pooling maps of %lld cells, more than the scratch tables "
               "can hold.",
               static_cast<long long>(pooling), static_cast<long long>(cells));
    // The masks form an O x O grid, so the largest count accepted is 46340, whose square is
    // 2147395600; 46341 already exceeds INT32_MAX.
    in.require(&C::orientationCount, O * O <= kMaxCells, "tooLarge",
               "gives %lld overlap masks, more than a table can hold.", static_cast<long long>(O * O));
}

// Reads the key values themselves, so it can run only once the arrays have been gathered.
void checkKeys(const PluginIntake<C>& in, C& call) {
    checkNondecreasing(in, in.argument(&C::calibrationKey), call.calibrationKey, call.calibrationLength);
}

void run(const PluginIntake<C>&, C& call) {
    jointPursuit(call);
}

// The size checks need scalars alone and so come before any array is taken; the key check has to
// wait for the arrays.
const Plugin<C> kPlugin = plugin("joint_pursuit", kArguments, run).afterScalars(checkSizes).afterArrays(checkKeys);

}  // namespace

// This and mexFunction have the same names in every plugin source, so each plugin must be linked
// into a binary of its own.
const ArgumentTable& pluginArguments() {
    return kPlugin.table;
}

// plhs stays unnamed because nothing is returned through it: results go into arrays passed in
// prhs.
void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    runPlugin(kPlugin, nlhs, nrhs, prhs);
}
