// run never allocates, whatever it takes: port changes, Range changes,
// notes, pitch bend. The test program's allocation functions count the calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/AllocationCounter.h"
#include "tests/lv2/Lv2Host.h"

namespace {

using Midi = std::vector<std::vector<uint8_t>>;

TEST(Lv2Realtime, RunAllocatesNothing) {
    Lv2Instance lv2(96000.0);
    ASSERT_TRUE(lv2.created());
    lv2.control(11) = 0.0f; // eight-voice mode
    lv2.activate();
    std::vector<float> in(512, 0.25f), left, right;
    lv2.run(in.data(), in.data(), 512, left, right);
    std::size_t seen = 0;
    for (int block = 0; block < 60; ++block) {
        lv2.control(0) = 0.5f + 0.005f * static_cast<float>(block % 10);
        lv2.control(6) = static_cast<float>(block % 7) / 7.0f;
        Midi midi;
        if (block % 5 == 0)
            midi = {{0x90, static_cast<uint8_t>(48 + block % 24), 100}, {0xE0, 0x10, 0x40}};
        if (block % 5 == 3)
            midi = {{0x80, static_cast<uint8_t>(48 + (block - 3) % 24), 0}};
        // Only the plug-in's run is counted, not the test host's staging.
        lv2.stage(in.data(), in.data(), 512, midi);
        const std::size_t before = allocationCounter::onThisThread();
        lv2.runStaged(512);
        seen += allocationCounter::onThisThread() - before;
    }
    EXPECT_EQ(seen, 0u);

    // A state restore at the rate the shifter is built for reloads the
    // program without rebuilding the shifter: nothing is allocated there either.
    std::vector<SavedProperty> saved;
    ASSERT_EQ(lv2.save(saved), LV2_STATE_SUCCESS);
    const std::size_t before = allocationCounter::onThisThread();
    ASSERT_EQ(lv2.restore(saved), LV2_STATE_SUCCESS);
    EXPECT_EQ(allocationCounter::onThisThread(), before);
}

} // namespace
