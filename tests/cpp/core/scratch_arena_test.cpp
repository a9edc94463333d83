// The scratch arena: blocks zero-filled (unless asked otherwise) on 64-byte
// boundaries, a full arena throws, given-back space is taken again once the
// blocks above it are given back, and scratchCalloc / scratchFree go to the
// arena installed on the thread, and to the host again once it is removed;
// the memory kept between calls: a slot's block reused while it is large
// enough, grown past it, null past the limit, freed on request.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/scratch.h"
#include "core/scratch_arena.h"
#include "host/own/own_host.h"

namespace {

TEST(ScratchArena, ZeroFilledAlignedBlocksUntilFull) {
    std::vector<unsigned char> memory(4096 + 63, 0xAB);
    ScratchArena arena(memory.data(), memory.size());
    unsigned char* a = static_cast<unsigned char*>(arena.take(100, 1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(a[k], 0);
    unsigned char* b = static_cast<unsigned char*>(arena.take(10, 8, false));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    EXPECT_GE(b, a + 100);
    EXPECT_EQ(b[0], 0xAB);  // not filled
    EXPECT_THROW(arena.take(4096, 1), ScratchArenaFull);
    EXPECT_THROW(arena.take(SIZE_MAX / 2, 4), ScratchArenaFull);
    ScratchArena none(nullptr, 0);
    EXPECT_THROW(none.take(1, 1), ScratchArenaFull);
}

TEST(ScratchArena, GivenBackSpaceIsTakenAgain) {
    std::vector<unsigned char> memory(1 << 16);
    ScratchArena arena(memory.data(), memory.size());
    void* a = arena.take(1000, 1);
    const size_t afterA = arena.used();
    void* b = arena.take(1000, 1);
    void* c = arena.take(1000, 1);
    arena.release(b);  // below c: kept until c is given back
    EXPECT_GT(arena.used(), afterA);
    arena.release(c);
    EXPECT_EQ(arena.used(), afterA);
    EXPECT_EQ(arena.take(1000, 1), b);
    const size_t most = arena.mostUsed();
    arena.empty();
    EXPECT_EQ(arena.used(), 0u);
    EXPECT_EQ(arena.take(10, 1), a);
    EXPECT_EQ(arena.mostUsed(), most);
}

TEST(ScratchArena, InstalledArenaServesTheScratchCalls) {
    std::vector<unsigned char> memory(1 << 16);
    ScratchArena arena(memory.data(), memory.size());
    const size_t hostBlocks = ownhost::liveBlockCount();
    EXPECT_EQ(installedScratchArena(), nullptr);
    {
        ScratchArenaScope scope(&arena);
        EXPECT_EQ(installedScratchArena(), &arena);
        double* x = scratchArray<double>(100);
        float* y = scratchUnfilledArray<float>(50);
        EXPECT_TRUE(arena.holds(x));
        EXPECT_TRUE(arena.holds(y));
        EXPECT_EQ(ownhost::liveBlockCount(), hostBlocks);
        scratchFree(x);
        scratchFree(y);
        scratchFree(nullptr);
        EXPECT_EQ(arena.used(), 0u);
        EXPECT_THROW(scratchArray<double>(1 << 20), ScratchArenaFull);
    }
    EXPECT_EQ(installedScratchArena(), nullptr);
    double* z = scratchArray<double>(10);
    EXPECT_FALSE(arena.holds(z));
    EXPECT_EQ(ownhost::liveBlockCount(), hostBlocks + 1);
    scratchFree(z);
    EXPECT_EQ(ownhost::liveBlockCount(), hostBlocks);
}

TEST(KeptScratch, SlotsReusedGrownAndBounded) {
    releaseKeptScratch();
    setKeptScratchLimit(1 << 20);
    unsigned char* a = static_cast<unsigned char*>(keptScratch(0, 1000));
    ASSERT_NE(a, nullptr);
    std::memset(a, 7, 1000);
    EXPECT_EQ(keptScratch(0, 600), a);  // large enough: the same block, as left
    EXPECT_EQ(a[599], 7);
    EXPECT_EQ(keptScratchHeld(), 1000u);
    unsigned char* b = static_cast<unsigned char*>(keptScratch(1, 4000));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(keptScratchHeld(), 5000u);
    fillKeptScratch(0xCD);
    EXPECT_EQ(a[999], 0xCD);
    EXPECT_EQ(b[3999], 0xCD);
    unsigned char* grown = static_cast<unsigned char*>(keptScratch(0, 3000));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(keptScratchHeld(), 7000u);
    // Past the limit, with what the other slots hold: null, and nothing let go.
    EXPECT_EQ(keptScratch(2, (1 << 20) - 6999), nullptr);
    EXPECT_EQ(keptScratch(0, (1 << 20) - 3999), nullptr);
    EXPECT_EQ(keptScratch(0, SIZE_MAX), nullptr);
    EXPECT_EQ(keptScratchHeld(), 7000u);
    EXPECT_NE(keptScratch(2, (1 << 20) - 7000), nullptr);  // exactly the limit
    EXPECT_EQ(keptScratch(kKeptScratchSlots, 10), nullptr);
    EXPECT_EQ(keptScratch(-1, 10), nullptr);
    releaseKeptScratch();
    EXPECT_EQ(keptScratchHeld(), 0u);
    setKeptScratchLimit(kKeptScratchBytes);
}

}  // namespace
