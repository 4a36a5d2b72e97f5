// The aligned allocation: alignment, the heap address kept below the block,
// no overlap between live blocks, refusal of impossible sizes.

#include "shifter/AlignedAlloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t extraBytes = 16 + sizeof(void*);

std::uintptr_t addressOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(AlignedAlloc, BlocksAreAlignedAndKeepTheHeapAddressJustBelow)
{
    const std::size_t before = alignedBlocksHeld();
    std::vector<std::size_t> sizes;
    for (std::size_t s = 0; s <= 130; ++s) sizes.push_back(s);
    for (std::size_t s : {1000u, 4095u, 4096u, 32772u, 1u << 20}) sizes.push_back(s);

    std::vector<unsigned char*> blocks;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        auto* block = static_cast<unsigned char*>(alignedAlloc(sizes[i]));
        ASSERT_NE(block, nullptr) << sizes[i];
        EXPECT_EQ(addressOf(block) % 16, 0u) << sizes[i];
        void* heap;
        std::memcpy(&heap, block - sizeof(void*), sizeof heap);
        // The kept address is the start of the heap request, which lies
        // below the slot and within the extra bytes.
        EXPECT_LE(addressOf(heap) + sizeof(void*), addressOf(block)) << sizes[i];
        EXPECT_LE(addressOf(block), addressOf(heap) + extraBytes) << sizes[i];
        std::memset(block, static_cast<int>(i & 0xff), sizes[i]);
        blocks.push_back(block);
    }
    EXPECT_EQ(alignedBlocksHeld() - before, sizes.size());

    // Every block still holds its own pattern: none overlaps another or the
    // kept addresses.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t b = 0; b < sizes[i]; ++b) {
            ASSERT_EQ(blocks[i][b], static_cast<unsigned char>(i & 0xff)) << "block of " << sizes[i] << ", byte " << b;
        }
    }
    for (unsigned char* block : blocks) alignedFree(block);
    EXPECT_EQ(alignedBlocksHeld(), before);
}

TEST(AlignedAlloc, FreeOfNullDoesNothing)
{
    const std::size_t before = alignedBlocksHeld();
    alignedFree(nullptr);
    EXPECT_EQ(alignedBlocksHeld(), before);
}

TEST(AlignedAlloc, ImpossibleSizesGiveNull)
{
    const std::size_t before = alignedBlocksHeld();
    const std::size_t most = static_cast<std::size_t>(-1);
    EXPECT_EQ(alignedAlloc(most), nullptr);
    EXPECT_EQ(alignedAlloc(most - 8), nullptr);  // would wrap when the extra bytes are added
    EXPECT_EQ(alignedArray<float>(most / 2), nullptr);  // count * 4 overflows
    EXPECT_EQ(alignedArray<double>(most / 8 + 1), nullptr);
    EXPECT_EQ(alignedBlocksHeld(), before);
}

TEST(AlignedAlloc, ArraysHoldTheirCountOfElements)
{
    float* floats = alignedArray<float>(1001);
    int16_t* shorts = alignedArray<int16_t>(3);
    ASSERT_NE(floats, nullptr);
    ASSERT_NE(shorts, nullptr);
    EXPECT_EQ(addressOf(floats) % 16, 0u);
    EXPECT_EQ(addressOf(shorts) % 16, 0u);
    for (int i = 0; i < 1001; ++i) floats[i] = static_cast<float>(i);
    for (int i = 0; i < 3; ++i) shorts[i] = static_cast<int16_t>(-i);
    EXPECT_EQ(floats[1000], 1000.0f);
    EXPECT_EQ(shorts[2], -2);
    alignedFree(floats);
    alignedFree(shorts);
}

} // namespace
