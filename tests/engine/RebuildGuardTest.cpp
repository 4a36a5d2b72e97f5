// prepare and resetVoices against a running block loop: a block that meets a
// rebuild writes silence and applies nothing; nothing crashes when another
// thread rebuilds while blocks run.

#include <atomic>
#include <chrono>
#include <thread>

#include "EngineTestSupport.h"

using namespace engineTest;

namespace {

TEST(RebuildGuard, BlockDuringARebuildIsSilentAndKeepsChangesPending) {
    auto engine = preparedEngine();
    engine->storeParameter(1, 0.0f);
    // With parameter 1 at 0 only the dry signal is expected, so after 4096 samples of 0.5 a later
    // 0 can come only from the guard, not from a line that is still filling.
    runBlock(*engine, {std::vector<float>(4096, 0.5f)}, 2); // the dry line is full of 0.5
    engine->storeParameter(0, 0.75f);
    {
        // Held on this same thread, the scope makes the block meet a rebuild without relying on
        // timing; the inner braces end it before the block below, which must run normally.
        RebuildScope rebuild(engine->rebuildGuard);
        const auto out = runBlock(*engine, {std::vector<float>(64, 0.5f)}, 2, 9.0f);
        for (int t = 0; t < 64; ++t)
            ASSERT_TRUE(out[0][t] == 0.0f && out[1][t] == 0.0f) << t;
        EXPECT_EQ(engine->pitchTarget.load(), 0.5f) << "not applied during the rebuild";
        // The flag still being 1 is what lets the next block pick the change up and move
        // pitchTarget from 0.5 to 0.75.
        EXPECT_EQ(engine->parameterChanged[0].load(), 1);
    }
    const auto out = runBlock(*engine, {std::vector<float>(64, 0.5f)}, 2);
    EXPECT_EQ(out[0][0], 0.5f);
    EXPECT_EQ(engine->pitchTarget.load(), 0.75f);
}

TEST(RebuildGuard, RebuildsOnAnotherThreadWhileBlocksRun) {
    auto engine = preparedEngine();
    engine->storeParameter(1, 0.0f);
    std::atomic<bool> stop{false};
    std::atomic<int> rebuilds{0};
    std::thread rebuilder([&] {
        const float rates[] = {44100.0f, 48000.0f, 96000.0f};
        // In every three rounds two prepare, at 44100 and 48000 Hz, and the third resets the
        // voices, so 60 rounds make 40 prepares and 20 resets.
        for (int i = 0; i < 60 && !stop.load(); ++i) {
            if (i % 3 == 2)
                engine->resetVoices();
            else
                engine->prepare(0, rates[i % 3]);
            // Counted after the call returns, so a count of 60 means that every rebuild has
            // finished.
            rebuilds.fetch_add(1);
        }
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::vector<float> input(128, 0.5f);
    int blocks = 0;
    while (rebuilds.load() < 60 && std::chrono::steady_clock::now() < deadline) {
        const auto out = runBlock(*engine, {input, input}, 2);
        for (int ch = 0; ch < 2; ++ch)
            for (float v : out[ch])
                ASSERT_TRUE(v == 0.0f || v == 0.5f) << "block " << blocks << ": " << v;
        ++blocks;
    }
    stop.store(true);
    rebuilder.join();
    EXPECT_EQ(rebuilds.load(), 60);
    EXPECT_GT(blocks, 0);
}

} // namespace
