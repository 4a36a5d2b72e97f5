// MIDI input through the built module: what a host can observe (parameters
// moved by pitch bend and by notes in constant mode).
#include <gtest/gtest.h>

#include "tests/plugin/PluginHarness.h"

namespace {

constexpr float kBendCentre = 16384.0f * 3.0518509e-05f; // data bytes 0x00, 0x40: 0.500015

TEST(PluginMidi, PitchBendMovesParameterZeroOnAnyChannel) {
    struct Case {
        uint8_t status, lsb, msb;
        float expected;
    } cases[] = {
        {0xE0, 0x00, 0x40, kBendCentre},
        {0xEF, 0x00, 0x40, kBendCentre},
        {0xE5, 0x7F, 0x7F, 32639.0f * 3.0518509e-05f}, // third byte * 256 + second byte, not a 14-bit value
        {0xE0, 0x00, 0x00, 0.0f},
        {0xE0, 0x01, 0x00, 3.0518509e-05f},
    };
    for (const Case& c : cases) {
        PluginUnderTest plugin;
        EXPECT_EQ(plugin.sendMidi({{c.status, c.lsb, c.msb}}), 1);
        EXPECT_FLOAT_EQ(plugin.instance->getParameter(0), c.expected)
            << std::hex << int(c.status) << ' ' << int(c.lsb) << ' ' << int(c.msb);
    }
}

TEST(PluginMidi, PitchBendIsIgnoredWithTheWheelSwitchOff) {
    PluginUnderTest plugin;
    plugin.instance->setParameter(18, 0.0f);
    plugin.process(64, 64); // the switch is applied at the next block
    plugin.sendMidi({{0xE0, 0x00, 0x7F}});
    EXPECT_EQ(plugin.instance->getParameter(0), 0.5f);

    plugin.instance->setParameter(18, 1.0f);
    plugin.process(64, 64);
    plugin.sendMidi({{0xE0, 0x00, 0x40}});
    EXPECT_FLOAT_EQ(plugin.instance->getParameter(0), kBendCentre);
}

TEST(PluginMidi, ConstantModeNoteSetsKeyConst) {
    // Constant on is the default: note 48 is key 12, stored as 12/128.
    PluginUnderTest plugin;
    plugin.sendMidi({{0x90, 48, 100}});
    EXPECT_EQ(plugin.instance->getParameter(9), 0.09375f);
    plugin.sendMidi({{0x93, 72, 1}});
    EXPECT_EQ(plugin.instance->getParameter(9), 36.0f * 0.0078125f);
    plugin.sendMidi({{0x80, 72, 0}}); // a note-off in constant mode changes nothing
    EXPECT_EQ(plugin.instance->getParameter(9), 36.0f * 0.0078125f);
}

TEST(PluginMidi, OtherMessagesAndEventsChangeNothing) {
    PluginUnderTest plugin;
    std::vector<float> before;
    for (int i = 0; i < 19; ++i)
        before.push_back(plugin.instance->getParameter(i));
    EXPECT_EQ(plugin.sendMidi({{0xB0, 1, 127},   // controller
                               {0xC0, 5, 0},     // program change
                               {0xD0, 64, 0},    // channel pressure
                               {0xA0, 60, 64},   // key pressure
                               {0xF8, 0, 0},     // clock
                               {0x90, 60, 0}}),  // velocity 0: a note-off
              1);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(plugin.instance->getParameter(i), before[i]) << "parameter " << i;
}

TEST(PluginMidi, EventListsThatAreEmptyOddOrCutShort) {
    PluginUnderTest plugin;
    EXPECT_EQ(plugin.sendMidi({}), 1);
    // A sysex event and a null entry: the sysex is skipped, the list ends at the null.
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof sysex;
    VstMidiEvent bend{};
    bend.type = kVstMidiType;
    bend.byteSize = sizeof bend;
    bend.midiData[0] = 0xE0;
    bend.midiData[2] = 0x20;
    struct {
        VstEvents head;
        VstEvent* more[2];
    } list{};
    list.head.numEvents = 4;
    list.head.events[0] = reinterpret_cast<VstEvent*>(&sysex);
    list.head.events[1] = nullptr;
    list.more[0] = reinterpret_cast<VstEvent*>(&bend);
    EXPECT_EQ(plugin.dispatch(effProcessEvents, 0, 0, &list), 1);
    EXPECT_EQ(plugin.instance->getParameter(0), 0.5f) << "nothing after the null entry";

    list.head.numEvents = -5;
    EXPECT_EQ(plugin.dispatch(effProcessEvents, 0, 0, &list), 1);
}

} // namespace
