// The editor's two thread-crossing parts on their own: the process-wide
// artwork cache and the parameter mailbox, each driven by real threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "editor/Artwork.h"
#include "editor/ParameterMailbox.h"
#include "kit/BitmapCache.h"

namespace {

TEST(BitmapCache, OneDecodePerResourceWhileAnyoneHoldsIt) {
    ASSERT_EQ(bitmapcache::heldCount(), 0);
    const long decodes = bitmapcache::decodeCount();
    CBitmap* first = bitmapcache::acquire(artwork::glowDot);
    CBitmap* second = bitmapcache::acquire(artwork::glowDot);
    CBitmap* other = bitmapcache::acquire(artwork::digitStrip);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_TRUE(first->isLoaded());
    EXPECT_EQ(bitmapcache::decodeCount(), decodes + 2);
    EXPECT_EQ(bitmapcache::heldCount(), 2);

    // A view that remembers the bitmap keeps its pixels past the last release.
    first->remember();
    bitmapcache::release(first);
    bitmapcache::release(other);
    EXPECT_EQ(bitmapcache::heldCount(), 1);
    bitmapcache::release(second);
    EXPECT_EQ(bitmapcache::heldCount(), 0);
    EXPECT_EQ(first->getWidth(), 32);
    first->forget();

    // Released by everyone: the next user decodes afresh.
    SharedBitmap again(artwork::glowDot);
    EXPECT_EQ(bitmapcache::decodeCount(), decodes + 3);
    again.reset();
    bitmapcache::release(nullptr);
    EXPECT_EQ(bitmapcache::heldCount(), 0);
}

TEST(BitmapCache, ThreadsAskingAtOnceShareOneDecode) {
    const long decodes = bitmapcache::decodeCount();
    constexpr int kThreads = 8;
    std::vector<CBitmap*> got(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            got[t] = bitmapcache::acquire(artwork::skinRange6);
        });
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(bitmapcache::decodeCount(), decodes + 1);
    for (CBitmap* b : got) EXPECT_EQ(b, got[0]);
    // Released from several threads at once, the last one frees it.
    threads.clear();
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { bitmapcache::release(got[t]); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(bitmapcache::heldCount(), 0);
}

TEST(ParameterMailbox, TakesEachPostedIndexOnceInOrderAndIgnoresOthers) {
    ParameterMailbox box;
    box.post(12, 0.25f);
    box.post(3, 0.5f);
    box.post(12, 0.75f); // the latest value wins
    box.post(-1, 1.0f);
    box.post(ParameterMailbox::kSlots, 1.0f);
    std::vector<std::pair<int, float>> taken;
    box.take([&](int i, float v) { taken.emplace_back(i, v); });
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0], std::make_pair(3, 0.5f));
    EXPECT_EQ(taken[1], std::make_pair(12, 0.75f));
    box.take([&](int, float) { ADD_FAILURE() << "taken twice"; });
    box.post(5, 1.0f);
    box.clear();
    EXPECT_FALSE(box.hasPending());
}

// Four posting threads, each the only writer of five indices, post rising
// values while this thread takes: every index must be seen rising and must
// end on its last posted value.
TEST(ParameterMailbox, NoPostIsLostWhileAnotherThreadTakes) {
    ParameterMailbox box;
    constexpr int kThreads = 4;
    constexpr int kPosts = 20000;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int n = 1; n <= kPosts; ++n)
                for (int i = t; i < ParameterMailbox::kSlots; i += kThreads) box.post(i, float(n));
            running.fetch_sub(1);
        });
    float seen[ParameterMailbox::kSlots] = {};
    bool rising = true;
    auto takeAll = [&] {
        box.take([&](int i, float v) {
            rising = rising && v >= seen[i];
            seen[i] = v;
        });
    };
    while (running.load() > 0) takeAll();
    for (auto& t : posters) t.join();
    takeAll();
    EXPECT_TRUE(rising);
    for (int i = 0; i < ParameterMailbox::kSlots; ++i) EXPECT_EQ(seen[i], float(kPosts)) << "index " << i;
}

} // namespace
