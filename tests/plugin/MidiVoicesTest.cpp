// The voice list and the held keys that MIDI notes drive, on an EffectVST
// built into this test so the engine's state can be read directly.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/AudioEngine.h"
#include "plugin/EffectVST.h"
#include "shifter/ShifterBank.h"

namespace {

// Answers the version query and gives 0 to every other opcode, so the effect under test gets no
// other help from its host. It has no state to record calls in, since these tests read the engine
// directly.
intptr_t VSTCALLBACK plainHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

class MidiVoices : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests may use engine
    // without a null check of their own.
    void SetUp() override {
        effect = std::make_unique<EffectVST>(&plainHost);
        engine = effect->engine;
        ASSERT_NE(engine, nullptr);
    }

    void send(std::initializer_list<std::array<uint8_t, 3>> messages) {
        std::vector<VstMidiEvent> events;
        for (const auto& m : messages) {
            VstMidiEvent e{};
            e.type = kVstMidiType;
            e.byteSize = sizeof e;
            e.midiData[0] = m[0];
            e.midiData[1] = m[1];
            e.midiData[2] = m[2];
            events.push_back(e);
        }
        // Room for the header plus one pointer per message, because the list runs on past the
        // array that VstEvents declares.
        std::vector<unsigned char> storage(sizeof(VstEvents) + sizeof(VstEvent*) * events.size());
        auto* list = reinterpret_cast<VstEvents*>(storage.data());
        list->numEvents = static_cast<int32_t>(events.size());
        auto** slots = reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events));
        // The addresses are taken only after the last push_back, since a growing vector moves its
        // elements and would leave earlier pointers dangling.
        for (size_t i = 0; i < events.size(); ++i)
            slots[i] = reinterpret_cast<VstEvent*>(&events[i]);
        // In a helper this assertion leaves only send(); the calling test records the failure and
        // goes on.
        ASSERT_EQ(effect->getAeffect()->dispatcher(effect->getAeffect(), effProcessEvents, 0, 0, list, 0.0f), 1);
    }

    // The default program is in constant mode, where notes do not enter the counted list, so tests
    // of that list must call this before their first note.
    void eightVoiceMode() { effect->setParameter(11, 0.0f); } // acts at once

    // Turns a MIDI note into an index from the lowest key, so note 72 reads entry 36. There is no
    // range check: pass only notes that lie on the keyboard.
    int held(int note) { return engine->keyHeld[note - kLowestKeyNote].load(); }

    std::unique_ptr<EffectVST> effect;
    AudioEngine* engine = nullptr;
};

TEST_F(MidiVoices, NoteOnAddsAVoiceAndLightsItsKey) {
    eightVoiceMode();
    send({{0x90, 72, 100}});
    ASSERT_EQ(engine->voiceCount, 1);
    const MidiVoice& v = engine->voices[0];
    EXPECT_EQ(v.key, 36);
    EXPECT_EQ(v.semitoneOffset, 12.0f);
    EXPECT_EQ(v.restartPending, 1);
    EXPECT_EQ(v.gainRate, 0.01f);
    // The gain starts fftSize + 512 steps of 0.01 below zero, so rising by gainRate it needs that
    // many steps to reach zero.
    EXPECT_EQ(v.gain, static_cast<float>(engine->bank->fftSize + 512) * -0.01f);
    EXPECT_EQ(held(72), 1);
}

TEST_F(MidiVoices, VelocityZeroAndNoteOffReleaseOnEveryChannel) {
    eightVoiceMode();
    for (uint8_t channel : {0, 5, 15}) {
        SCOPED_TRACE(testing::Message() << "channel " << int(channel));
        send({{static_cast<uint8_t>(0x90 | channel), 60, 90}});
        ASSERT_EQ(held(60), 1);
        send({{static_cast<uint8_t>(0x90 | channel), 60, 0}});
        EXPECT_EQ(held(60), 0);
        // The newest voice is the last counted one. Two notes per channel over three channels add
        // at most six voices, so the limit of eight is not met here.
        EXPECT_EQ(engine->voices[engine->voiceCount - 1].gainRate, -0.01f);
        send({{static_cast<uint8_t>(0x90 | channel), 62, 90}, {static_cast<uint8_t>(0x80 | channel), 62, 64}});
        EXPECT_EQ(held(62), 0);
    }
}

TEST_F(MidiVoices, TheSameNoteTwiceMakesTwoVoicesAndOneNoteOffReleasesBoth) {
    eightVoiceMode();
    send({{0x90, 64, 100}, {0x90, 64, 100}});
    ASSERT_EQ(engine->voiceCount, 2);
    send({{0x80, 64, 0}});
    // Both voices hold key 28 (64 - 36), and the release must turn the rate negative in each of
    // them, not just in the first match.
    EXPECT_EQ(engine->voices[0].gainRate, -0.01f);
    EXPECT_EQ(engine->voices[1].gainRate, -0.01f);
}

TEST_F(MidiVoices, TheNinthNoteIsDropped) {
    eightVoiceMode();
    send({{0x90, 50, 100}, {0x90, 51, 100}, {0x90, 52, 100}, {0x90, 53, 100},
          {0x90, 54, 100}, {0x90, 55, 100}, {0x90, 56, 100}, {0x90, 57, 100}});
    ASSERT_EQ(engine->voiceCount, 8);
    send({{0x90, 70, 100}});
    EXPECT_EQ(engine->voiceCount, 8);
    EXPECT_EQ(held(70), 0) << "no key light for a dropped note";
    // The count alone would not show a ninth note that replaced an older one, so every slot is
    // checked for key 34.
    for (int j = 0; j < 8; ++j)
        EXPECT_NE(engine->voices[j].key, 70 - kLowestKeyNote);
}

TEST_F(MidiVoices, NotesOutsideTheKeyboardPlayButLightNothing) {
    eightVoiceMode();
    send({{0x90, 20, 100}, {0x90, 100, 100}});
    ASSERT_EQ(engine->voiceCount, 2);
    // Keys are signed and not clamped: notes 20 and 100 become -16 and 64. held(20) would index
    // before the array, which is why the loop below scans keyHeld itself.
    EXPECT_EQ(engine->voices[0].key, 20 - 36);
    EXPECT_EQ(engine->voices[1].key, 100 - 36);
    for (int k = 0; k < kKeyCount; ++k)
        EXPECT_EQ(engine->keyHeld[k].load(), 0) << "key " << k;
}

TEST_F(MidiVoices, ConstantModeKeepsOneEntryAndMovesTheLitKey) {
    // The default program is in constant mode.
    send({{0x90, 48, 100}});
    // In constant mode the note sits in slot 0 while the count stays 0, so code that walks
    // voiceCount entries does not see it.
    EXPECT_EQ(engine->voiceCount, 0);
    EXPECT_EQ(engine->voices[0].key, 12);
    EXPECT_EQ(held(48), 1);
    EXPECT_EQ(effect->getParameter(9), 0.09375f);
    send({{0x90, 55, 100}});
    EXPECT_EQ(held(48), 0) << "the previous constant key is cleared";
    EXPECT_EQ(held(55), 1);
    send({{0x80, 55, 0}});
    EXPECT_EQ(held(55), 1) << "a note-off in constant mode changes nothing";
}

TEST_F(MidiVoices, SwitchingToConstantModeWithEightHeldNotes) {
    eightVoiceMode();
    send({{0x90, 50, 100}, {0x90, 51, 100}, {0x90, 52, 100}, {0x90, 53, 100},
          {0x90, 54, 100}, {0x90, 55, 100}, {0x90, 56, 100}, {0x90, 57, 100}});
    effect->setParameter(11, 1.0f);
    EXPECT_EQ(engine->voiceCount, 8) << "the list stays until the next note";
    send({{0x90, 60, 100}});
    // The next note drops the whole full list at once and takes slot 0 with key 24 (60 - 36).
    EXPECT_EQ(engine->voiceCount, 0);
    EXPECT_EQ(engine->voices[0].key, 24);
}

TEST_F(MidiVoices, ControllersLeaveVoicesAndKeysAlone) {
    eightVoiceMode();
    send({{0x90, 60, 100}});
    // In the MIDI standard controller 123 means all notes off and 64 is the sustain pedal. Neither
    // may touch the voice, which must still be rising at 0.01 afterwards.
    send({{0xB0, 123, 0}, {0xB0, 64, 127}, {0xC0, 1, 0}, {0xE0, 0, 0x40}});
    EXPECT_EQ(engine->voiceCount, 1);
    EXPECT_EQ(engine->voices[0].gainRate, 0.01f);
    EXPECT_EQ(held(60), 1);
}

TEST_F(MidiVoices, ResumeAtTheSameRateKeepsTheBankButClearsHeldKeys) {
    eightVoiceMode();
    send({{0x90, 60, 100}});
    // The slot's address serves as the bank's identity: a rebuild would put a newly allocated
    // voice there.
    ShifterVoice* firstVoice = engine->bank->voiceSlots[0];
    effect->resume();
    EXPECT_EQ(engine->bank->voiceSlots[0], firstVoice) << "no rebuild at an unchanged rate";
    EXPECT_EQ(held(60), 0);
    EXPECT_EQ(engine->voiceCount, 1) << "the voice list itself stays";
}

TEST_F(MidiVoices, AcceptedChunkParksBothWheels) {
    // Both wheels are sent away from the centre so that position and target can differ before the
    // chunk is loaded; otherwise the equalities below would hold without any parking.
    effect->setParameter(0, 0.9f);
    effect->setParameter(12, 0.1f);
    void* data = nullptr;
    int32_t size = effect->getChunk(&data, true);
    // Copied out first, so that setChunk reads bytes that do not depend on the buffer getChunk
    // handed over.
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    ASSERT_EQ(effect->setChunk(bytes.data(), size, true), 1);
    EXPECT_EQ(engine->pitchPosition.load(), engine->pitchTarget.load());
    EXPECT_EQ(engine->formantPosition.load(), engine->formantTarget.load());
    EXPECT_EQ(engine->pitchVelocity, 0.0);
    EXPECT_EQ(engine->formantVelocity, 0.0);
}

} // namespace
