// mirror_columns through its real mexFunction in the own host: argument
// order, mixed 4-byte classes, counts below 1, and the bad calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/own/own_host.h"
#include "tests/cpp/expect_mex_error.h"

namespace {

using ownhost::dataOf;
using ownhost::Workspace;

// Fills the output before a call, so an element that still holds it afterwards was not written.
// The fixtures here store at most 304 (row 3, column 4), so no copied value can be taken for it.
const uint32_t kSentinel = 0xDEADBEEFu;

// An R x C matrix holding 100 * i + j at (i, j), and an output with two
// sentinels beyond R * C.
struct MirrorArgs {
    Workspace ws;
    mxArray* mirrored;
    mxArray* matrix;
    std::vector<const mxArray*> args;

    // R and C are the counts the call is told; rows and columns are the sizes really allocated.
    // Keeping them apart lets a test pass fractional or negative counts with valid arrays.
    MirrorArgs(double R, double C, int rows, int columns, mxClassID outClass = mxSINGLE_CLASS,
               mxClassID inClass = mxSINGLE_CLASS) {
        mirrored = ws.numeric(outClass, static_cast<size_t>(rows) * columns + 2, 1);
        // Elements are handled as uint32_t whatever the class, so outClass and inClass must be
        // four bytes wide. The tests thus compare bits, not converted numbers.
        for (size_t k = 0; k < mxGetNumberOfElements(mirrored); ++k) dataOf<uint32_t>(mirrored)[k] = kSentinel;
        matrix = ws.numeric(inClass, rows, columns);
        for (int i = 1; i <= rows; ++i) {
            // Column-major order: with 2 rows, element (1, 3) lands at index 0 + 2 * 2 = 4 and
            // holds 103.
            for (int j = 1; j <= columns; ++j) dataOf<uint32_t>(matrix)[(i - 1) + rows * (j - 1)] = 100u * i + j;
        }
        args = {mirrored, matrix, ws.scalar(R), ws.scalar(C)};
    }
    // The copy takes in the two sentinels, so one comparison checks both the result and that
    // nothing was written beyond R * C.
    std::vector<uint32_t> out() const {
        return std::vector<uint32_t>(dataOf<uint32_t>(mirrored), dataOf<uint32_t>(mirrored) + mxGetNumberOfElements(mirrored));
    }
};

TEST(MirrorColumnsAdapter, MirrorsInEveryClassPairing) {
    const std::vector<std::pair<mxClassID, mxClassID>> pairings = {
        {mxSINGLE_CLASS, mxSINGLE_CLASS}, {mxINT32_CLASS, mxSINGLE_CLASS}, {mxSINGLE_CLASS, mxUINT32_CLASS},
        {mxUINT32_CLASS, mxINT32_CLASS}};
    for (const auto& [outClass, inClass] : pairings) {
        SCOPED_TRACE(testing::Message() << "classes " << outClass << " <- " << inClass);
        // R = 1.5 rounds to 2, C = 2.5 to 3.
        MirrorArgs a(1.5, 2.5, 2, 3, outClass, inClass);
        a.args.push_back(a.ws.scalar(7));  // an extra trailing argument is ignored
        const ownhost::CallReport report = ownhost::callMex(0, a.args);
        EXPECT_TRUE(report.leftoverBytes.empty());
        // The input is stored as 101, 201, 102, 202, 103, 203. Reversing the columns while each
        // keeps its row order puts 103, 203 first.
        EXPECT_EQ(a.out(), (std::vector<uint32_t>{103, 203, 102, 202, 101, 201, kSentinel, kSentinel}));
    }
}

TEST(MirrorColumnsAdapter, CountsBelowOneWriteNothing) {
    // The pair (-1, -1) matters because its product is 1: a test of R * C alone would take it for
    // a call with work to do.
    for (const auto& [R, C] : {std::pair(0, 3), std::pair(3, 0), std::pair(-2, 5), std::pair(-1, -1)}) {
        SCOPED_TRACE(testing::Message() << R << " x " << C);
        // Empty arrays are enough: nothing is read or written.
        MirrorArgs a(R, C, 0, 0);
        ownhost::callMex(0, a.args);
        EXPECT_EQ(a.out(), (std::vector<uint32_t>{kSentinel, kSentinel}));
    }
}

// With nothing to read or write neither array is judged: [] or any class.
TEST(MirrorColumnsAdapter, CountsBelowOneJudgeNeitherArray) {
    for (const auto& [R, C] : {std::pair(0, 3), std::pair(-3, 4), std::pair(2, -1)}) {
        for (mxClassID other : {mxDOUBLE_CLASS, mxCHAR_CLASS, mxCELL_CLASS}) {
            SCOPED_TRACE(testing::Message() << R << " x " << C << ", class " << other);
            MirrorArgs a(R, C, 0, 0);
            mxArray* nothing = other == mxCELL_CLASS ? a.ws.cell(0, 0) : a.ws.numeric(other, 0, 0);
            // Both arguments become the very same array, which the "in place" bad call below
            // rejects when there are elements to write.
            a.args[0] = a.args[1] = nothing;
            EXPECT_NO_THROW(ownhost::callMex(0, a.args));
        }
    }
}

TEST(MirrorColumnsAdapter, BadCallsRaiseBeforeWriting) {
    const std::vector<BadCall<MirrorArgs>> cases = {
        {"logical input", [](MirrorArgs& a) { a.args[1] = a.ws.numeric(mxLOGICAL_CLASS, 3, 4); },
         "mirror_columns:wrongClass", "argument 2 (matrix)"},
        {"sparse input", [](MirrorArgs& a) { a.matrix->sparse = true; }, "mirror_columns:wrongClass", "argument 2"},
        {"output one short", [](MirrorArgs& a) { a.args[0] = a.ws.numeric(mxSINGLE_CLASS, 11, 1); },
         "mirror_columns:tooSmall", "argument 1 (mirrored)"},
        {"input one short", [](MirrorArgs& a) { a.args[1] = a.ws.numeric(mxINT32_CLASS, 11, 1); },
         "mirror_columns:tooSmall", "argument 2 (matrix)"},
        {"in place", [](MirrorArgs& a) { a.args[0] = a.matrix; }, "mirror_columns:sharedData", "shares its data"},
        {"output shares the input", [](MirrorArgs& a) { a.args[0] = a.ws.sharedCopy(a.matrix); },
         "mirror_columns:sharedData", "shares its data with"},
    };
    // A 3 x 4 call needs 12 elements, so the 11-element arrays are one short. The shared copy of
    // the matrix does have 12, so its size cannot be what gets it rejected.
    expectBadCalls(cases, [] { return MirrorArgs(3, 4, 3, 4); });
}

}  // namespace
