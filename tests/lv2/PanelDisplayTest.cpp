// The UI's side of the display outputs: each port's value lands in the
// display engine field the panel's controls read, and values no plug-in
// writes (NaN, infinities, beyond the port's range) leave the panel drawable.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/AudioEngine.h"
#include "lv2/Lv2Ports.h"
#include "lv2/ui/PanelDisplay.h"

namespace {

// Feeds port values to a PanelDisplay and reads what it leaves in the atomic fields of the
// AudioEngine it was built on. No audio runs: portEvent and idled are the only calls that act on
// the display, and their order matters for the settle counts. Everything happens on one thread, so
// relaxed loads and stores are enough.
constexpr auto relaxed = std::memory_order_relaxed;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(PanelDisplay, WheelFieldsTakeTheirPortsBoundedAndIgnoreNaN) {
    struct Case {
        float value;
        float shown;
    };
    // Beyond the ends is where a constant transposition puts a wheel.
    const Case cases[] = {{0.25f, 0.25f}, {1.5f, 1.5f}, {-3.0f, -3.0f}, {1e30f, 64.0f}, {-kInfinity, -64.0f}, {kNaN, 0.5f}};
    for (uint32_t port : {lv2Port::pitchPosition, lv2Port::formantPosition, lv2Port::pitchTarget,
                          lv2Port::formantTarget}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(port) + " " + std::to_string(c.value));
            // A new engine for each case means the NaN case shows the field's starting value, 0.5,
            // and not a leftover. 1e30 and minus infinity end at the bounds, 64 and -64.
            AudioEngine engine;
            PanelDisplay display(engine);
            EXPECT_TRUE(display.portEvent(port, c.value));
            const std::atomic<float>* fields[] = {&engine.pitchPosition, &engine.formantPosition, &engine.pitchTarget,
                                                  &engine.formantTarget};
            // Relies on the four ports being numbered consecutively in the order of the array,
            // with pitchPosition at index 0.
            EXPECT_EQ(fields[port - lv2Port::pitchPosition]->load(relaxed), c.shown);
        }
    }
}

TEST(PanelDisplay, AWheelRedrawsFromItsMoveUntilAnIdlePassesWithoutOne) {
    AudioEngine engine;
    PanelDisplay display(engine);
    // An idle without a move settles both wheels, which gives the test its starting point.
    display.idled();
    EXPECT_EQ(engine.pitchSettleCount.load(relaxed), kSettledSamples);
    display.portEvent(lv2Port::pitchPosition, 0.6f);
    EXPECT_LT(engine.pitchSettleCount.load(relaxed), kSettledSamples) << "moving";
    EXPECT_EQ(engine.formantSettleCount.load(relaxed), kSettledSamples) << "the other wheel stands";
    // This idle only uses up the move. The count returns to settled at the next idle, provided no
    // different value came in between; repeating 0.6 is not a move.
    display.idled();
    EXPECT_LT(engine.pitchSettleCount.load(relaxed), kSettledSamples) << "moved since the last idle";
    display.portEvent(lv2Port::pitchPosition, 0.6f); // the same again
    display.idled();
    EXPECT_EQ(engine.pitchSettleCount.load(relaxed), kSettledSamples);
}

TEST(PanelDisplay, SpanSnappingAndPeak) {
    AudioEngine engine;
    PanelDisplay display(engine);
    display.portEvent(lv2Port::rangeSemitones, 12.0f);
    EXPECT_EQ(engine.rangeSemitones.load(relaxed), 12.0f);
    // 1000 comes last on purpose: it is cut to 48, the span the NaN check below expects to find
    // kept.
    for (float bad : {0.0f, -5.0f, 1000.0f}) {
        display.portEvent(lv2Port::rangeSemitones, bad);
        EXPECT_GE(engine.rangeSemitones.load(relaxed), 2.0f) << bad;
        EXPECT_LE(engine.rangeSemitones.load(relaxed), 48.0f) << bad;
    }
    display.portEvent(lv2Port::rangeSemitones, kNaN);
    EXPECT_EQ(engine.rangeSemitones.load(relaxed), 48.0f) << "NaN keeps the span";

    display.portEvent(lv2Port::snapPitch, 0.0f);
    display.portEvent(lv2Port::snapFormant, kNaN); // anything but 0 is on
    EXPECT_EQ(engine.snapPitch.load(relaxed), 0);
    EXPECT_EQ(engine.snapFormant.load(relaxed), 1);

    // The peak only rises; the lamp lowers it.
    display.portEvent(lv2Port::inputPeak, 0.7f);
    display.portEvent(lv2Port::inputPeak, 0.3f);
    display.portEvent(lv2Port::inputPeak, kNaN);
    // Infinity would win a plain maximum, so it has to be turned away separately.
    display.portEvent(lv2Port::inputPeak, kInfinity);
    EXPECT_EQ(engine.inputPeak.load(relaxed), 0.7f);
}

TEST(PanelDisplay, HeldKeyBitsSetTheKeysAndMarkTheKeyboard) {
    AudioEngine engine;
    PanelDisplay display(engine);
    // Cleared first, so a mark seen later can only come from the events below.
    engine.keysChanged.store(0, relaxed);
    // A port carries 17 keys: bit b of the port at offset n is key 17 * n + b. Bit 7 at offset 1
    // is 17 + 7 = 24, and bit 14 at offset 2 is 34 + 14 = 48. A float holds 17 bits exactly.
    display.portEvent(lv2Port::heldKeysFirst + 1, float(1u | (1u << 7))); // keys 17 and 24
    display.portEvent(lv2Port::heldKeysFirst + 2, float(1u << 14));      // key 48
    for (int key = 0; key < kKeyCount; ++key)
        EXPECT_EQ(engine.keyHeld[key].load(relaxed), key == 17 || key == 24 || key == 48 ? 1 : 0) << key;
    // The exchange also clears the mark, so the next check sees only what the repeated event does.
    EXPECT_EQ(engine.keysChanged.exchange(0, relaxed), 1);

    display.portEvent(lv2Port::heldKeysFirst + 1, float(1u | (1u << 7))); // no change
    EXPECT_EQ(engine.keysChanged.load(relaxed), 0);
    // Values that are no set of bits change nothing; bits past key 48 are no key.
    for (float bad : {-1.0f, kNaN, 1e30f, 0.5e8f}) display.portEvent(lv2Port::heldKeysFirst + 2, bad);
    EXPECT_EQ(engine.keyHeld[48].load(relaxed), 1);
    // Bit 15 would be key 49 and is ignored, but the value is still valid and replaces the port's
    // whole group: bit 14 is now 0, which releases key 48.
    display.portEvent(lv2Port::heldKeysFirst + 2, float(1u << 15));
    EXPECT_EQ(engine.keyHeld[48].load(relaxed), 0);
}

TEST(PanelDisplay, OtherPortsAreNotItsOwn) {
    AudioEngine engine;
    PanelDisplay display(engine);
    // The result tells the caller whether the display took the port; count is one past the last
    // port.
    for (uint32_t port : {0u, 19u, uint32_t(lv2Port::latency), uint32_t(lv2Port::count), 1000u})
        EXPECT_FALSE(display.portEvent(port, 1.0f)) << port;
}

} // namespace
