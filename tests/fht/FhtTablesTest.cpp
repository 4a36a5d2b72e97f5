// Set-up and release of the transform's tables: the exchange table, the
// fields init sets, re-initialisation, and the do-nothing state.

#include "tests/fht/FhtOracle.h"

#include "shifter/AlignedAlloc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace fht_test {
namespace {

bool isAligned16(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }

int32_t bitReversed(int32_t i, int32_t bits)
{
    int32_t r = 0;
    for (int32_t b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    return r;
}

TEST(FhtTables, InitSetsFieldsAndBuildsTheExchangeTable)
{
    for (int32_t bits = 4; bits <= 15; ++bits) {
        const int32_t n = int32_t{1} << bits;
        SCOPED_TRACE("N " + std::to_string(n));
        Fht fht;
        ASSERT_TRUE(fht.init(n));
        EXPECT_EQ(fht.size, n);
        EXPECT_EQ(fht.oddFirstStage, bits % 2);
        EXPECT_EQ(fht.sqrt2, std::sqrt(2.0f));
        EXPECT_TRUE(isAligned16(fht.twiddles));
        EXPECT_TRUE(isAligned16(fht.swapPairs));
        EXPECT_TRUE(isAligned16(fht.groupedTwiddles));

        std::vector<std::pair<int32_t, int32_t>> expected;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t j = bitReversed(i, bits);
            if (i > j) expected.emplace_back(i, j);
        }
        ASSERT_EQ(fht.swapCount, static_cast<int32_t>(expected.size()));
        for (int32_t p = 0; p < fht.swapCount; ++p) {
            // Indices up to 32767 must fit the signed 16-bit entries unwrapped.
            ASSERT_EQ(fht.swapPairs[2 * p], expected[static_cast<std::size_t>(p)].first) << "pair " << p;
            ASSERT_EQ(fht.swapPairs[2 * p + 1], expected[static_cast<std::size_t>(p)].second) << "pair " << p;
        }
    }
}

TEST(FhtTables, InitAgainReleasesTheEarlierTables)
{
    const std::size_t before = alignedBlocksHeld();
    Fht fht;
    ASSERT_TRUE(fht.init(8192));
    const std::size_t heldByOne = alignedBlocksHeld() - before;
    EXPECT_GT(heldByOne, 0u);

    // Larger to smaller and back: the block count stays that of one set of
    // tables, and each size transforms exactly like a fresh object.
    for (const int32_t n : {2048, 16, 8192, 32}) {
        SCOPED_TRACE("re-init to " + std::to_string(n));
        ASSERT_TRUE(fht.init(n));
        EXPECT_EQ(alignedBlocksHeld() - before, heldByOne);
        Fht fresh;
        ASSERT_TRUE(fresh.init(n));
        const std::vector<float> x = randomSignal(n, 77u);
        GuardedFrame reused(n), reference(n);
        reused.load(x);
        reference.load(x);
        fht.forward(reused.data());
        fresh.forward(reference.data());
        EXPECT_EQ(std::memcmp(reused.data(), reference.data(), sizeof(float) * static_cast<std::size_t>(n)), 0);
    }

    fht.release();
    EXPECT_EQ(fht.size, 0);
    EXPECT_EQ(alignedBlocksHeld(), before);
    fht.release();  // a second release is harmless
    EXPECT_EQ(alignedBlocksHeld(), before);
}

TEST(FhtTables, DestructorFreesTheTables)
{
    const std::size_t before = alignedBlocksHeld();
    {
        Fht fht;
        ASSERT_TRUE(fht.init(4096));
        ASSERT_TRUE(fht.init(2048));
    }
    EXPECT_EQ(alignedBlocksHeld(), before);
}

// Without tables every entry point leaves the data as it was.
TEST(FhtTables, WithoutTablesTheTransformsDoNothing)
{
    const int32_t n = 64;
    const std::vector<float> x = randomSignal(n, 5u);
    const auto expectUntouched = [&](const Fht& fht, const std::string& state) {
        void (Fht::*const entries[])(float*) const = {&Fht::transform, &Fht::forward, &Fht::inverse,
                                                      &Fht::transformPortable, &Fht::transformSse};
        for (const auto entry : entries) {
            GuardedFrame frame(n);
            frame.load(x);
            (fht.*entry)(frame.data());
            EXPECT_TRUE(frame.guardsIntact()) << state;
            EXPECT_EQ(std::memcmp(frame.data(), x.data(), sizeof(float) * n), 0) << state;
        }
    };

    const std::size_t before = alignedBlocksHeld();
    Fht fresh;
    expectUntouched(fresh, "never initialised");

    Fht released;
    ASSERT_TRUE(released.init(n));
    released.release();
    expectUntouched(released, "released");

    // Sizes that are not powers of two from 16 to 32768 are refused, and a
    // refused init still drops the tables it replaced.
    for (const int32_t bad : {0, -16, 1, 8, 15, 24, 3000, 65536, INT32_MIN}) {
        Fht refused;
        ASSERT_TRUE(refused.init(n));
        EXPECT_FALSE(refused.init(bad)) << bad;
        EXPECT_EQ(refused.size, 0) << bad;
        EXPECT_EQ(alignedBlocksHeld(), before) << bad;
        expectUntouched(refused, "refused size " + std::to_string(bad));
    }
}

} // namespace
} // namespace fht_test
