// joint_pursuit: checks the arguments, gathers the map tables, runs the kernel.
#include <cmath>
#include <cstdint>

#include "host/intake.h"
#include "pursuit/joint_pursuit.h"

namespace {

enum {
    IN_O, IN_L, IN_S, IN_K, IN_R, IN_N, IN_X, IN_Y, IN_RESPONSES, IN_H, IN_MASKS, IN_STAMPS, IN_T, IN_WEIGHT,
    IN_KEY, IN_OFFSET, IN_ORIENTATION, IN_EX, IN_EY, IN_EW, IN_EOFF, IN_COMMON, IN_CANVASES
};

using arg::kMax;
const Argument kArguments[] = {
    arg::integer("orientationCount", 1, kMax),
    arg::integer("positionShiftLimit", 0, kMax),
    arg::integer("orientationShiftLimit", 0, valueOf(IN_O)),
    arg::integer("elementCount", 1, kMax),
    arg::integer("responseRows", 1, kMax),
    arg::integer("imageCount", 1, kMax),
    arg::integer("extentX", 1, kMax),
    arg::integer("extentY", 1, kMax),
    arg::cells("responseMaps", ArrayKind::Single, Access::Written),
    arg::integer("stampHalfSize", 0, kMax),
    arg::cells("overlapMasks", ArrayKind::Double),
    arg::cells("stamps", ArrayKind::Double),
    arg::integer("calibrationLength", 1, kMax),
    arg::array("calibrationWeight", ArrayKind::Double),
    arg::array("calibrationKey", ArrayKind::Double),
    arg::array("calibrationOffset", ArrayKind::Double),
    arg::array("elementOrientation", ArrayKind::Double, Access::Written),
    arg::array("elementX", ArrayKind::Double, Access::Written),
    arg::array("elementY", ArrayKind::Double, Access::Written),
    arg::array("elementWeight", ArrayKind::Double, Access::Written),
    arg::array("elementOffset", ArrayKind::Double, Access::Written),
    arg::array("commonCanvas", ArrayKind::Single, Access::Written),
    arg::cells("canvases", ArrayKind::Single, Access::Written),
};
const ArgumentTable kTable = argumentTable("joint_pursuit", kArguments);

// Scratch tables beyond these cannot be counted in 32 bits or sized in bytes.
const int64_t kMaxCells = INT32_MAX;
const int64_t kMaxBytes = INT64_MAX / 4;

void checkInterior(const Intake& in, int index, int32_t extent, int64_t margin) {
    const int64_t least = 2 * margin + 3;
    if (extent < least) {
        failArgument(in, index, "outOfRange",
                     "must be at least 2*positionShiftLimit + 2*stampHalfSize + 3 = %lld, so that the interior "
                     "where elements are placed is not empty; got %d.",
                     static_cast<long long>(least), extent);
    }
}

// The sizes that the kernel's tables take from the counts and extents.
void checkTableSizes(const Intake& in, const JointPursuitCall& c) {
    const int64_t L = c.positionShiftLimit, S = c.orientationShiftLimit, N = c.imageCount, O = c.orientationCount;
    const int64_t entries = checkedProduct(2 * L + 1, 2 * S + 1);
    if (entries > kMaxCells) {
        failArgument(in, IN_L, "tooLarge",
                     "and orientationShiftLimit give a neighbourhood of (2L + 1)(2S + 1) = %lld entries per "
                     "orientation, more than a table can hold.",
                     static_cast<long long>(entries));
    }
    const int64_t cells = static_cast<int64_t>(c.extentX) * c.extentY;
    if (cells > kMaxCells) {
        failArgument(in, IN_X, "tooLarge", "and extentY give maps of %lld cells, more than a table can hold.",
                     static_cast<long long>(cells));
    }
    const int64_t pooling = checkedProduct(2 * N + 1, O);
    if (N * O > kMaxCells || checkedProduct(pooling, 4 * cells) > kMaxBytes) {
        failArgument(in, IN_N, "tooLarge",
                     "and orientationCount give (2N + 1)*O = %lld pooling maps of %lld cells, more than the "
                     "scratch tables can hold.",
                     static_cast<long long>(pooling), static_cast<long long>(cells));
    }
    if (O * O > kMaxCells) {
        failArgument(in, IN_O, "tooLarge", "gives %lld overlap masks, more than a table can hold.",
                     static_cast<long long>(O * O));
    }
}

void checkKey(const Intake& in, const double* key, int32_t length) {
    for (int32_t j = 0; j < length; ++j) {
        if (std::isnan(key[j])) {
            failArgument(in, IN_KEY, "outOfRange", "entry %d is NaN; the keys must be numbers.", j + 1);
        }
        if (j > 0 && key[j] < key[j - 1]) {
            failArgument(in, IN_KEY, "outOfRange", "must never decrease, but entry %d (%.17g) is below entry %d (%.17g).",
                         j + 1, key[j], j, key[j - 1]);
        }
    }
}

}  // namespace

const ArgumentTable& pluginArguments() {
    return kTable;
}

void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    // Check the arguments.
    Intake in = beginIntake(kTable, nlhs, nrhs, prhs);
    JointPursuitCall call = {};
    const int32_t O = call.orientationCount = integerValue(in, IN_O);
    call.positionShiftLimit = integerValue(in, IN_L);
    call.orientationShiftLimit = integerValue(in, IN_S);
    call.elementCount = integerValue(in, IN_K);
    const int32_t R = integerValue(in, IN_R);
    const int32_t N = call.imageCount = integerValue(in, IN_N);
    if (R < N) failArgument(in, IN_R, "outOfRange", "must be at least imageCount (%d), got %d.", N, R);
    call.extentX = integerValue(in, IN_X);
    call.extentY = integerValue(in, IN_Y);
    const int64_t h = call.stampHalfSize = integerValue(in, IN_H);
    const int32_t T = call.calibrationLength = integerValue(in, IN_T);
    checkInterior(in, IN_X, call.extentX, call.positionShiftLimit + h);
    checkInterior(in, IN_Y, call.extentY, call.positionShiftLimit + h);
    checkTableSizes(in, call);

    // Gather the tables.
    const int64_t cells = static_cast<int64_t>(call.extentX) * call.extentY;
    call.responseMaps = {gatherGrid<float>(in, IN_RESPONSES, N, O, R, everyCell(cells)), N};
    call.overlapMasks = {gatherGrid<const double>(in, IN_MASKS, O, O, O, everyCell(checkedProduct(4 * h + 1, 4 * h + 1))), O};
    call.stamps = gatherGrid<const double>(in, IN_STAMPS, O, 1, O, everyCell(checkedProduct(2 * h + 1, 2 * h + 1)));
    call.calibrationWeight = arrayOf<const double>(in, IN_WEIGHT, T);
    call.calibrationKey = arrayOf<const double>(in, IN_KEY, T);
    call.calibrationOffset = arrayOf<const double>(in, IN_OFFSET, T);
    checkKey(in, call.calibrationKey, T);
    call.elementOrientation = arrayOf<double>(in, IN_ORIENTATION, call.elementCount);
    call.elementX = arrayOf<double>(in, IN_EX, call.elementCount);
    call.elementY = arrayOf<double>(in, IN_EY, call.elementCount);
    call.elementWeight = arrayOf<double>(in, IN_EW, call.elementCount);
    call.elementOffset = arrayOf<double>(in, IN_EOFF, call.elementCount);
    call.commonCanvas = arrayOf<float>(in, IN_COMMON, cells);
    call.canvases = gatherGrid<float>(in, IN_CANVASES, N, 1, N, everyCell(cells));
    checkSharing(in);

    // Do the job.
    jointPursuit(call);
}
