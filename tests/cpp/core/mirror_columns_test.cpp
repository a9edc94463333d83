// Column mirror on small matrices: a worked example, one and an odd number
// of columns, the double mirror, empty counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "maputil/mirror_columns.h"

namespace {

const uint32_t kSentinel = 0xDEADBEEFu;

std::vector<uint32_t> mirror(const std::vector<uint32_t>& matrix, int R, int C) {
    std::vector<uint32_t> out(static_cast<size_t>(R) * C + 2, kSentinel);
    MirrorColumnsCall call = {out.data(), matrix.data(), R, C};
    mirrorColumns(call);
    return out;
}

TEST(MirrorColumns, WorkedMatrices) {
    struct Case {
        const char* what;
        int R, C;
        std::vector<uint32_t> matrix, want;  // column-major
    };
    const std::vector<Case> cases = {
        {"2 x 3", 2, 3, {1, 4, 2, 5, 3, 6}, {3, 6, 2, 5, 1, 4}},
        {"one column is copied", 4, 1, {7, 8, 9, 10}, {7, 8, 9, 10}},
        {"one row", 1, 4, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {"odd: the middle column stays", 3, 5,
         {11, 12, 13, 21, 22, 23, 31, 32, 33, 41, 42, 43, 51, 52, 53},
         {51, 52, 53, 41, 42, 43, 31, 32, 33, 21, 22, 23, 11, 12, 13}},
        {"even", 2, 4, {1, 2, 3, 4, 5, 6, 7, 8}, {7, 8, 5, 6, 3, 4, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> want = c.want;
        want.push_back(kSentinel);
        want.push_back(kSentinel);
        EXPECT_EQ(mirror(c.matrix, c.R, c.C), want);
    }
}

TEST(MirrorColumns, MirroringTwiceRestoresEveryBit) {
    // NaNs with payloads (quiet and signalling), both zeros, infinities,
    // subnormals, int32 extremes; 3 rows x 5 columns.
    const std::vector<uint32_t> matrix = {0x7FC00001u, 0xFFA00002u, 0x80000000u, 0x00000000u, 0x7F800000u,
                                          0xFF800000u, 0x00000001u, 0x80000001u, 0xFFFFFFFFu, 0x7FFFFFFFu,
                                          0x7F800001u, 0x3F800000u, 0xFFC00000u, 0x80000000u, 0x12345678u};
    std::vector<uint32_t> once = mirror(matrix, 3, 5);
    once.resize(15);
    // The first column of the mirror is the last column of the input.
    EXPECT_EQ(std::vector<uint32_t>(once.begin(), once.begin() + 3),
              std::vector<uint32_t>(matrix.end() - 3, matrix.end()));
    std::vector<uint32_t> twice = mirror(once, 3, 5);
    twice.resize(15);
    EXPECT_EQ(twice, matrix);
}

TEST(MirrorColumns, CountsBelowOneWriteNothing) {
    for (const auto& [R, C] : {std::pair(0, 3), std::pair(3, 0), std::pair(-1, 4), std::pair(4, -7)}) {
        MirrorColumnsCall call = {nullptr, nullptr, R, C};
        mirrorColumns(call);  // would fault on any access
    }
}

}  // namespace
