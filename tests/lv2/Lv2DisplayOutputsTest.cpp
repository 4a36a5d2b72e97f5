// The display outputs the plug-in's UI draws from: after each run they carry
// where the wheels stand and head, the span and snapping the Range and the
// snap switches give them, the keys MIDI holds and the input's recent peak.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ParameterIndex.h"
#include "tests/lv2/Lv2Host.h"

namespace {

namespace pi = parameterIndex;
constexpr double kRate = 48000.0;
constexpr int kBlock = 480; // 10 ms

struct Runner {
    Lv2Instance plugin{kRate};
    std::vector<float> silence = std::vector<float>(kBlock, 0.0f), outLeft, outRight;

    explicit Runner(bool activate = true) {
        if (activate && plugin.created()) plugin.activate();
    }
    void run(int blocks, const std::vector<std::vector<uint8_t>>& midi = {}, float level = 0.0f) {
        std::vector<float> tone(kBlock);
        for (int i = 0; i < kBlock; ++i) tone[size_t(i)] = i % 2 ? level : -level;
        for (int b = 0; b < blocks; ++b) {
            plugin.run(tone.data(), silence.data(), kBlock, outLeft, outRight, b == 0 ? midi : std::vector<std::vector<uint8_t>>{});
            outLeft.clear();
            outRight.clear();
        }
    }
    float display(uint32_t port) const { return plugin.display(port); }
    uint32_t heldKeys(int part) const { return uint32_t(display(lv2Port::heldKeysFirst + uint32_t(part))); }
};

TEST(Lv2DisplayOutputs, AtRestTheWheelsStandInTheMiddleOfTheDefaultSpan) {
    Runner r;
    ASSERT_TRUE(r.plugin.created());
    r.run(1);
    EXPECT_EQ(r.display(lv2Port::pitchPosition), 0.5f);
    EXPECT_EQ(r.display(lv2Port::formantPosition), 0.5f);
    EXPECT_EQ(r.display(lv2Port::pitchTarget), 0.5f);
    EXPECT_EQ(r.display(lv2Port::formantTarget), 0.5f);
    EXPECT_EQ(r.display(lv2Port::rangeSemitones), 24.0f);
    EXPECT_EQ(r.display(lv2Port::snapPitch), 1.0f);
    EXPECT_EQ(r.display(lv2Port::snapFormant), 1.0f);
    EXPECT_EQ(r.display(lv2Port::inputPeak), 0.0f);
    for (int part = 0; part < kHeldKeysPorts; ++part) EXPECT_EQ(r.heldKeys(part), 0u);
}

TEST(Lv2DisplayOutputs, TheWheelHeadsForItsSnappedSettingAndGetsThere) {
    Runner r;
    ASSERT_TRUE(r.plugin.created());
    r.run(1);
    r.plugin.control(pi::pitchWheel) = 0.8f; // 7.2 semitones on the 24-semitone span: snaps to 7
    r.plugin.control(pi::formantWheel) = 0.25f;
    r.run(1);
    EXPECT_FLOAT_EQ(r.display(lv2Port::pitchTarget), 0.5f + 7.0f / 24.0f);
    EXPECT_FLOAT_EQ(r.display(lv2Port::formantTarget), 0.25f);
    const float early = r.display(lv2Port::pitchPosition);
    EXPECT_GT(early, 0.5f);
    EXPECT_LT(early, r.display(lv2Port::pitchTarget)) << "it glides";
    r.run(500); // 5 s
    EXPECT_FLOAT_EQ(r.display(lv2Port::pitchPosition), r.display(lv2Port::pitchTarget));
    EXPECT_FLOAT_EQ(r.display(lv2Port::formantPosition), 0.25f);
}

TEST(Lv2DisplayOutputs, RangeAndSnapSwitchesShowAsTheWheelsSpanAndSnapping) {
    struct Case {
        float range, snap, snapTimbre;
        float semitones, snapsPitch, snapsFormant;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 2.0f, 1.0f, 1.0f},
        {3.0f / 7.0f, 0.0f, 1.0f, 8.0f, 0.0f, 1.0f},
        {6.0f / 7.0f, 1.0f, 0.0f, 48.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        Runner r;
        ASSERT_TRUE(r.plugin.created());
        r.plugin.control(pi::range) = c.range;
        r.plugin.control(pi::snap) = c.snap;
        r.plugin.control(pi::snapTimbre) = c.snapTimbre;
        r.run(1);
        EXPECT_EQ(r.display(lv2Port::rangeSemitones), c.semitones);
        EXPECT_EQ(r.display(lv2Port::snapPitch), c.snapsPitch);
        EXPECT_EQ(r.display(lv2Port::snapFormant), c.snapsFormant);
    }
}

TEST(Lv2DisplayOutputs, HeldKeysAreBitsOfSeventeenKeysAPort) {
    Runner r;
    ASSERT_TRUE(r.plugin.created());
    r.plugin.control(pi::constantOn) = 0.0f; // one voice for each held note
    r.run(1);
    // MIDI 36 is key 0, 53 is key 17 (the second port's bit 0), 84 is key 48.
    r.run(1, {{0x90, 36, 100}, {0x90, 60, 100}, {0x90, 84, 100}, {0x90, 30, 100}});
    EXPECT_EQ(r.heldKeys(0), 1u);
    EXPECT_EQ(r.heldKeys(1), 1u << (60 - 53));
    EXPECT_EQ(r.heldKeys(2), 1u << (84 - 70));
    r.run(1, {{0x80, 60, 0}, {0x80, 84, 0}});
    EXPECT_EQ(r.heldKeys(0), 1u);
    EXPECT_EQ(r.heldKeys(1), 0u);
    EXPECT_EQ(r.heldKeys(2), 0u);
}

TEST(Lv2DisplayOutputs, InputPeakHoldsForOneWindowAndThenFalls) {
    Runner r;
    ASSERT_TRUE(r.plugin.created());
    r.run(3, {}, 0.5f);
    EXPECT_EQ(r.display(lv2Port::inputPeak), 0.5f);
    r.run(4); // 40 ms of silence: the last window still had the tone
    EXPECT_EQ(r.display(lv2Port::inputPeak), 0.5f);
    r.run(8);
    EXPECT_EQ(r.display(lv2Port::inputPeak), 0.0f);
    r.run(1, {}, 2.0f); // beyond full scale, as it came in
    EXPECT_EQ(r.display(lv2Port::inputPeak), 2.0f);
}

} // namespace

namespace {

// The panel's Range menu writes both wheels rescaled (the same shift in
// semitones) and the Range: the wheels stand there at once, with no glide
// through other shifts.
TEST(Lv2DisplayOutputs, ARangeChangeStandsTheWheelsOnTheirNewSettings) {
    Runner r;
    ASSERT_TRUE(r.plugin.created());
    r.plugin.control(pi::pitchWheel) = 0.5f + 3.0f / 24.0f;
    r.run(500);
    ASSERT_FLOAT_EQ(r.display(lv2Port::pitchPosition), 0.5f + 3.0f / 24.0f);
    r.plugin.control(pi::range) = 4.0f / 7.0f; // 12 semitones
    r.plugin.control(pi::pitchWheel) = 0.5f + 3.0f / 12.0f;
    r.run(1);
    EXPECT_EQ(r.display(lv2Port::rangeSemitones), 12.0f);
    EXPECT_FLOAT_EQ(r.display(lv2Port::pitchTarget), 0.5f + 3.0f / 12.0f);
    EXPECT_FLOAT_EQ(r.display(lv2Port::pitchPosition), r.display(lv2Port::pitchTarget));
}

} // namespace

namespace {

// MIDI changes these parameters inside the plug-in; the host's input ports
// keep their values, so only these outputs tell the UI.
TEST(Lv2DisplayOutputs, ParametersMidiChangesAreReported) {
    Runner r;
    ASSERT_TRUE(r.plugin.created());
    r.run(1);
    EXPECT_EQ(r.display(lv2Port::pitchWheelNow), 0.5f);
    EXPECT_EQ(r.display(lv2Port::keyConstantNow), r.plugin.control(pi::keyConstant));
    r.run(1, {{0x90, 72, 100}, {0xE0, 0x00, 0x60}}); // constant mode: C5 sets Key Const; a bend up
    EXPECT_FLOAT_EQ(r.display(lv2Port::keyConstantNow), (72.0f - 36.0f) / 128.0f);
    EXPECT_GT(r.display(lv2Port::pitchWheelNow), 0.5f);
    EXPECT_EQ(r.plugin.control(pi::pitchWheel), 0.5f) << "the host's port is left as it was";
}

} // namespace
