// The two MEX APIs the own host models: Octave's, whose index types are
// signed, and MATLAB's interleaved-complex API (KERNELS_OWN_HOST_MATLAB_API),
// whose index types are unsigned and whose mxGetPr takes real double arrays
// only. The same tests run in both builds; each checks what its mode implies.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "host/own/own_host.h"

namespace {

using ownhost::MexError;
using ownhost::Workspace;

#if defined(KERNELS_OWN_HOST_MATLAB_API)
constexpr bool kMatlabApi = true;
#else
constexpr bool kMatlabApi = false;
#endif

std::string mxGetPrError(const mxArray* array) {
    try {
        mxGetPr(array);
    } catch (const MexError& e) {
        return e.identifier;
    }
    return "";
}

TEST(OwnHostApi, IndexTypesAreThoseOfTheModelledHost) {
    EXPECT_EQ(std::is_signed<mwSize>::value, !kMatlabApi);
    EXPECT_EQ(std::is_signed<mwIndex>::value, !kMatlabApi);
    EXPECT_EQ(sizeof(mwSize), sizeof(void*));
    EXPECT_EQ(sizeof(mwIndex), sizeof(void*));
}

TEST(OwnHostApi, GetCellHoldsNoCellOutsideTheArray) {
    Workspace ws;
    mxArray* cells = ws.cell(1, 2);
    mxArray* value = ws.scalar(3.0);
    ws.setCell(cells, 1, value);
    EXPECT_EQ(mxGetCell(cells, 1), value);
    EXPECT_EQ(mxGetCell(cells, 0), nullptr);
    EXPECT_EQ(mxGetCell(cells, 2), nullptr);
    // -1 as the host's mwIndex: negative for Octave, the largest index for MATLAB.
    EXPECT_EQ(mxGetCell(cells, static_cast<mwIndex>(-1)), nullptr);
}

TEST(OwnHostApi, GetPrOfDoubleReadsItsData) {
    Workspace ws;
    mxArray* values = ws.doubles({1.5, -2.0});
    ASSERT_EQ(mxGetPr(values), mxGetData(values));
    EXPECT_EQ(mxGetPr(values)[1], -2.0);
}

TEST(OwnHostApi, GetPrOfOtherClassesIsRejectedOnlyByTheInterleavedApi) {
    Workspace ws;
    const mxArray* others[] = {ws.numeric(mxSINGLE_CLASS, 2, 1), ws.numeric(mxINT32_CLASS, 1, 1), ws.cell(1, 1)};
    for (const mxArray* array : others) {
        if (kMatlabApi) {
            EXPECT_EQ(mxGetPrError(array), "ownhost:mxGetPrNotRealDouble") << mxGetClassID(array);
        } else {
            EXPECT_EQ(mxGetPrError(array), "") << mxGetClassID(array);
        }
    }
    mxArray* complexDouble = ws.numeric(mxDOUBLE_CLASS, 1, 1);
    complexDouble->complex = true;
    EXPECT_EQ(mxGetPrError(complexDouble), kMatlabApi ? "ownhost:mxGetPrNotRealDouble" : "");
}

}  // namespace
