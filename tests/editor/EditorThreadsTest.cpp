// Parameter changes from other threads while the user-interface thread opens,
// idles, draws, takes clicks and closes the editor window over and over, and
// audio runs: nothing crashes, no view is touched off the user-interface
// thread (ThreadSanitizer runs this too), and once the posting stops, the
// next idle shows every parameter's last value.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "kit/UiThread.h"
#include "tests/editor/EditorFixture.h"

namespace {

namespace pi = parameterIndex;

// Parameters with a kit control or a program control on the panel, posted by
// the automation thread; each value is a step of 1/64 so it is exact.
// Parameters with a control on the panel, posted by the automation thread
// (Snap and the timbre physics are left to the clicks on Snap and Copy); each
// value is a step of 1/64 so it is exact.
constexpr int32_t kPosted[] = {pi::pitchWheel, pi::mix,          pi::smooth,           pi::inertia,
                               pi::gravity,    pi::keyOrigin,    pi::formantWheel,     pi::snapTimbre,
                               pi::preserveFormants, pi::midiWheel, pi::constantOn};

using EditorThreads = OpenEditor;

TEST_F(EditorThreads, AutomationAndAudioWhileTheWindowOpensDrawsAndCloses) {
    const long violationsBefore = uithread::violationCount();
    std::atomic<bool> stop{false};
    std::atomic<long> posts{0};
    float last[kParameterCount] = {};

    std::thread automation([&] {
        std::mt19937 random(11);
        while (!stop.load(std::memory_order_relaxed)) {
            for (int32_t index : kPosted) {
                const float v = float(random() % 65) / 64.0f;
                effect->setParameter(index, v);
                last[index] = v;
            }
            effect->setParameter(pi::range, float(random() % 7) / 7.0f);
            posts.fetch_add(1, std::memory_order_relaxed);
        }
    });
    std::thread audio([&] {
        std::vector<float> inL(256, 0.5f), inR(256, -0.5f), outL(256), outR(256);
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        while (!stop.load(std::memory_order_relaxed)) effect->processReplacing(inputs, outputs, 256);
    });

    // The user-interface thread: whole open/idle/close rounds with clicks on
    // the buttons in between, until the automation thread has done enough.
    int rounds = 0;
    while (rounds < 12 || posts.load() < 200) {
        if (!editor->isWindowOpen()) editor->open(nullptr);
        idle(3);
        click(centreOf(editor->snapButton));
        click(centreOf(editor->copyButton));
        idle(2);
        editor->close();
        idle(); // nothing while closed
        ++rounds;
    }
    stop = true;
    automation.join();
    audio.join();

    ASSERT_TRUE(editor->open(nullptr));
    idle();
    for (int32_t index : kPosted) {
        ASSERT_NE(editor->controls[index], nullptr);
        EXPECT_FLOAT_EQ(editor->controls[index]->getValue(), last[index]) << "parameter " << index;
    }
    EXPECT_EQ(uithread::violationCount(), violationsBefore) << "a view was drawn off the user-interface thread";
}

// The last value posted while the window is open shows at the next idle,
// even when it lands during that very idle's drawing.
TEST_F(EditorThreads, ChangesPostedDuringIdleAreShownByTheNextOne) {
    std::atomic<bool> stop{false};
    std::atomic<int> lastMix{0};
    std::atomic<long> posts{0};
    std::thread automation([&] {
        for (int n = 1; !stop.load(std::memory_order_relaxed); n = n % 64 + 1) {
            effect->setParameter(pi::mix, float(n) / 64.0f);
            lastMix.store(n, std::memory_order_relaxed);
            posts.fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (int idles = 0; idles < 200 || posts.load() < 5000; ++idles) idle();
    stop = true;
    automation.join();
    idle();
    EXPECT_FLOAT_EQ(editor->mixKnob->getValue(), float(lastMix.load()) / 64.0f);
}

} // namespace
