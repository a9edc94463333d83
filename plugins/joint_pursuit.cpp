// joint_pursuit: checks the arguments, gathers the map tables, runs the kernel.
#include <cstdint>
#include <initializer_list>

#include "host/intake.h"
#include "pursuit/joint_pursuit.h"

namespace {

enum {
    IN_O, IN_L, IN_S, IN_K, IN_R, IN_N, IN_X, IN_Y, IN_RESPONSES, IN_H, IN_MASKS, IN_STAMPS, IN_T, IN_WEIGHT,
    IN_KEY, IN_OFFSET, IN_ORIENTATION, IN_EX, IN_EY, IN_EW, IN_EOFF, IN_COMMON, IN_CANVASES
};

using arg::kMax;
using Record = JointPursuitCall;
const Argument kArguments[] = {
    arg::integer("orientationCount", 1, kMax, RECORD_FIELD(orientationCount)),
    arg::integer("positionShiftLimit", 0, kMax, RECORD_FIELD(positionShiftLimit)),
    arg::integer("orientationShiftLimit", 0, valueOf(IN_O), RECORD_FIELD(orientationShiftLimit)),
    arg::integer("elementCount", 1, kMax, RECORD_FIELD(elementCount)),
    arg::integer("responseRows", 1, kMax),
    arg::integer("imageCount", 1, kMax, RECORD_FIELD(imageCount)),
    arg::integer("extentX", 1, kMax, RECORD_FIELD(extentX)),
    arg::integer("extentY", 1, kMax, RECORD_FIELD(extentY)),
    arg::cells("responseMaps", arg::kSingle, arg::kWritten),
    arg::integer("stampHalfSize", 0, kMax, RECORD_FIELD(stampHalfSize)),
    arg::cells("overlapMasks", arg::kDouble),
    arg::cells("stamps", arg::kDouble),
    arg::integer("calibrationLength", 1, kMax, RECORD_FIELD(calibrationLength)),
    arg::array("calibrationWeight", arg::kDouble, arg::kRead, countOf(IN_T), RECORD_FIELD(calibrationWeight)),
    arg::array("calibrationKey", arg::kDouble, arg::kRead, countOf(IN_T), RECORD_FIELD(calibrationKey)),
    arg::array("calibrationOffset", arg::kDouble, arg::kRead, countOf(IN_T), RECORD_FIELD(calibrationOffset)),
    arg::array("elementOrientation", arg::kDouble, arg::kWritten, countOf(IN_K), RECORD_FIELD(elementOrientation)),
    arg::array("elementX", arg::kDouble, arg::kWritten, countOf(IN_K), RECORD_FIELD(elementX)),
    arg::array("elementY", arg::kDouble, arg::kWritten, countOf(IN_K), RECORD_FIELD(elementY)),
    arg::array("elementWeight", arg::kDouble, arg::kWritten, countOf(IN_K), RECORD_FIELD(elementWeight)),
    arg::array("elementOffset", arg::kDouble, arg::kWritten, countOf(IN_K), RECORD_FIELD(elementOffset)),
    arg::array("commonCanvas", arg::kSingle, arg::kWritten, countOf(IN_X, IN_Y), RECORD_FIELD(commonCanvas)),
    arg::cells("canvases", arg::kSingle, arg::kWritten),
};
const ArgumentTable kTable = argumentTable("joint_pursuit", kArguments);

// Scratch tables must be countable in 32 bits and sized in bytes.
const int64_t kMaxCells = INT32_MAX;
const int64_t kMaxBytes = INT64_MAX / 4;

}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments: the scalars, the interior where elements are
    // placed (it bounds L by the extents, so L needs no clamp), the sizes of
    // the kernel's tables, then the arrays.
    JointPursuitCall call = {};
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs, &call);
    const int64_t O = call.orientationCount, L = call.positionShiftLimit, X = call.extentX, Y = call.extentY;
    const int64_t h = call.stampHalfSize;
    const int32_t N = call.imageCount, R = integerValue(in, IN_R);
    require(in, IN_R, R >= N, "outOfRange", "must be at least imageCount (%d), got %d.", N, R);
    for (int index : {IN_X, IN_Y}) {
        const int64_t least = 2 * (L + h) + 3, extent = integerValue(in, index);
        require(in, index, extent >= least, "outOfRange",
                "must be at least 2*positionShiftLimit + 2*stampHalfSize + 3 = %lld, so that the interior where "
                "elements are placed is not empty; got %d.",
                static_cast<long long>(least), static_cast<int>(extent));
    }
    checkNeighbourhood(in, IN_L, call.orientationCount, call.positionShiftLimit, call.orientationShiftLimit);
    const int64_t cells = X * Y, pooling = checkedProduct(2 * static_cast<int64_t>(N) + 1, O);
    require(in, IN_X, cells <= kMaxCells, "tooLarge",
            "and extentY give maps of %lld cells, more than a table can hold.", static_cast<long long>(cells));
    require(in, IN_N, N * O <= kMaxCells && checkedProduct(pooling, 4 * cells) <= kMaxBytes, "tooLarge",
            "and orientationCount give (2N + 1)*O = %lld pooling maps of %lld cells, more than the scratch tables can "
            "hold.",
            static_cast<long long>(pooling), static_cast<long long>(cells));
    require(in, IN_O, O * O <= kMaxCells, "tooLarge", "gives %lld overlap masks, more than a table can hold.",
            static_cast<long long>(O * O));

    // Gather the tables.
    const int64_t maskCells = checkedProduct(4 * h + 1, 4 * h + 1), stampCells = checkedProduct(2 * h + 1, 2 * h + 1);
    call.responseMaps = {gatherGrid<float>(in, IN_RESPONSES, N, O, R, everyCell(cells)), N};
    call.overlapMasks = {gatherGrid<const double>(in, IN_MASKS, O, O, O, everyCell(maskCells)), call.orientationCount};
    call.stamps = gatherGrid<const double>(in, IN_STAMPS, O, 1, O, everyCell(stampCells));
    gatherArrays(in, &call);
    checkNondecreasing(in, IN_KEY, call.calibrationKey, call.calibrationLength);
    call.canvases = gatherGrid<float>(in, IN_CANVASES, N, 1, N, everyCell(cells));
    checkSharing(in);

    // Do the job.
    jointPursuit(call);
}
