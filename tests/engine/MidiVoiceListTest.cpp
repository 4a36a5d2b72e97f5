// Note-on and note-off in constant and eight-voice mode, the held-key flags,
// and the voice list's fades and removal.

#include <limits>

#include "EngineTestSupport.h"

using namespace engineTest;

namespace {

// Drives the engine's note handling directly and reads back its voice list, gains and key flags.
// noteOn and noteOff edit the list at once, while gains move and released voices leave in
// advanceVoiceList, called here once per simulated frame. Constant mode works on entry 0 alone
// with the count at zero; eight-voice mode appends entries. Keys count from note 36 and semitone
// offsets from note 60, so note 72 is key 36 with offset 12.
std::unique_ptr<AudioEngine> eightVoiceEngine() {
    auto engine = preparedEngine();
    // The store itself switches the mode, so notes may follow without a block in between.
    engine->storeParameter(11, 0.0f);
    return engine;
}

// A new voice starts this far below zero and rises by 0.01 a frame, which makes the delay of N +
// 512 frames. The tests compare it exactly, so the expression must round as the engine's does.
float startGain(const AudioEngine& engine) {
    return static_cast<float>(engine.bank->fftSize + 512) * -0.01f;
}

// The key is stored divided by 128: note 48 is key 12, and 12 / 128 = 0.09375. The next block
// turns that back into 12 - 24 = -12 semitones.
TEST(MidiVoiceList, ConstantModeStoresTheKeyAsKeyConstAndMovesTheLitKey) {
    auto engine = preparedEngine();
    ASSERT_EQ(engine->constantMode.load(), 1);
    engine->noteOn(60);
    EXPECT_EQ(engine->keyHeld[24].load(), 1);
    engine->keysChanged.store(0);

    engine->noteOn(48);
    EXPECT_EQ(engine->readParameter(9), 0.09375f);
    EXPECT_EQ(engine->parameterChanged[9].load(), 1);
    EXPECT_EQ(engine->keyHeld[24].load(), 0) << "the previous constant key is cleared";
    EXPECT_EQ(engine->keyHeld[12].load(), 1);
    EXPECT_EQ(engine->keysChanged.load(), 1);
    // Entry 0 is filled but not counted, so a search of the list up to voiceCount passes it by.
    EXPECT_EQ(engine->voiceCount, 0);
    const MidiVoice& v = engine->voices[0];
    EXPECT_EQ(v.key, 12);
    EXPECT_EQ(v.semitoneOffset, -12.0f);
    EXPECT_EQ(v.restartPending, 1);
    EXPECT_EQ(v.gain, startGain(*engine));
    EXPECT_EQ(v.gainRate, 0.01f);

    applyPending(*engine);
    EXPECT_EQ(engine->constantSemitones, -12);

    // In constant mode a note-off finds no entry: the key stays lit.
    engine->noteOff(48);
    EXPECT_EQ(engine->keyHeld[12].load(), 1);
}

TEST(MidiVoiceList, EightVoiceModeAddsOneEntryPerNote) {
    auto engine = eightVoiceEngine();
    engine->noteOn(72);
    ASSERT_EQ(engine->voiceCount, 1);
    EXPECT_EQ(engine->voices[0].key, 36);
    EXPECT_EQ(engine->voices[0].semitoneOffset, 12.0f);
    EXPECT_EQ(engine->voices[0].gain, startGain(*engine));
    EXPECT_EQ(engine->keyHeld[36].load(), 1);
    EXPECT_EQ(engine->readParameter(9), 0.1875f) << "Key Const untouched";

    // The restart is handed to the bank with the next frame, once.
    ASSERT_EQ(engine->voices[0].restartPending, 1);
    runBlock(*engine, {std::vector<float>(1, 0.0f)}, 1);
    EXPECT_TRUE(engine->bankControl.voices[0].restart);
    EXPECT_EQ(engine->voices[0].restartPending, 0);
    runBlock(*engine, {std::vector<float>(1, 0.0f)}, 1);
    EXPECT_FALSE(engine->bankControl.voices[0].restart);
}

// Capacity is decided by voiceCount alone. A note-off clears the light immediately but only turns
// the gain downward, so the entry is free again only after advanceVoiceList has removed it.
TEST(MidiVoiceList, NinthNoteIsDroppedUntilAReleasedVoiceHasLeft) {
    auto engine = eightVoiceEngine();
    for (int note = 60; note < 68; ++note)
        engine->noteOn(note);
    ASSERT_EQ(engine->voiceCount, 8);
    engine->noteOn(70);
    EXPECT_EQ(engine->voiceCount, 8);
    EXPECT_EQ(engine->keyHeld[34].load(), 0) << "no light for a dropped note";
    for (int j = 0; j < 8; ++j)
        EXPECT_NE(engine->voices[j].key, 34);

    engine->noteOff(60);
    EXPECT_EQ(engine->keyHeld[24].load(), 0);
    engine->noteOn(70);
    EXPECT_EQ(engine->voiceCount, 8) << "the released voice keeps its entry while it fades";
    int frames = 0;
    // The frame limit ends the loop with a failed check rather than a hang if the voice never
    // leaves.
    while (engine->voiceCount == 8 && frames < 100000) {
        engine->advanceVoiceList();
        ++frames;
    }
    EXPECT_EQ(engine->voiceCount, 7);
    engine->noteOn(70);
    EXPECT_EQ(engine->voiceCount, 8);
    EXPECT_EQ(engine->voices[7].key, 34);
}

// Entries are matched by key, not by press: both entries with key 28 turn downward, while key 31
// between them keeps rising. The two presses share one held flag, so a single note-off clears it.
TEST(MidiVoiceList, SameNoteTwiceMakesTwoVoicesAndOneNoteOffReleasesBoth) {
    auto engine = eightVoiceEngine();
    engine->noteOn(64);
    engine->noteOn(67);
    engine->noteOn(64);
    ASSERT_EQ(engine->voiceCount, 3);
    engine->noteOff(64);
    EXPECT_EQ(engine->voices[0].gainRate, -0.01f);
    EXPECT_EQ(engine->voices[1].gainRate, 0.01f);
    EXPECT_EQ(engine->voices[2].gainRate, -0.01f);
    EXPECT_EQ(engine->keyHeld[28].load(), 0);
    EXPECT_EQ(engine->keyHeld[31].load(), 1);
}

// The mode switch leaves the list alone; the next note-on sets the count to zero and writes its
// key, 50 - 36 = 14, into entry 0.
TEST(MidiVoiceList, SwitchingToConstantModeEmptiesTheListAtTheNextNote) {
    auto engine = eightVoiceEngine();
    for (int note = 60; note < 68; ++note)
        engine->noteOn(note);
    engine->storeParameter(11, 1.0f);
    EXPECT_EQ(engine->voiceCount, 8) << "not until the next note";
    engine->noteOn(50);
    EXPECT_EQ(engine->voiceCount, 0);
    EXPECT_EQ(engine->voices[0].key, 14);
    EXPECT_EQ(engine->keyHeld[14].load(), 1);
    EXPECT_EQ(engine->keyHeld[24].load(), 0) << "entry 0's key (note 60) was cleared";
}

// Notes 30 and 90 give keys -6 and 54, outside the held flags, so those must not be indexed.
// Voices and releases work as usual, and keysChanged stays 0 because no light moved.
TEST(MidiVoiceList, NotesOffTheKeyboardPlayButLightNothing) {
    auto engine = eightVoiceEngine();
    engine->keysChanged.store(0);
    engine->noteOn(30);
    engine->noteOn(90);
    ASSERT_EQ(engine->voiceCount, 2);
    EXPECT_EQ(engine->voices[0].semitoneOffset, -30.0f);
    EXPECT_EQ(engine->voices[1].semitoneOffset, 30.0f);
    EXPECT_EQ(engine->keysChanged.load(), 0);
    engine->noteOff(30);
    EXPECT_EQ(engine->voices[0].gainRate, -0.01f);
    EXPECT_EQ(engine->keysChanged.load(), 0);
}

// The extreme integers would overflow if a key or offset were computed before the range check. In
// constant mode the count is zero anyway, so the unchanged Key Const and restart flag are what
// show that the note was dropped.
TEST(MidiVoiceList, NumbersThatAreNoMidiNoteAreIgnored) {
    for (uint8_t constant : {0, 1}) {
        auto engine = preparedEngine();
        engine->storeParameter(11, constant);
        for (int note : {-1, 128, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
            engine->noteOn(note);
            engine->noteOff(note);
        }
        EXPECT_EQ(engine->voiceCount, 0);
        EXPECT_EQ(engine->readParameter(9), 0.1875f);
        EXPECT_EQ(engine->voices[0].restartPending, 0);
    }
}

// A note's voice stays silent for N + 512 frames, fades in over 100, and after
// its note-off fades out over 100 and leaves N/100 frames after silence.
TEST(MidiVoiceList, VoiceFadesInAndOutAndLeavesBelowMinusNOver10000) {
    auto engine = eightVoiceEngine();
    const int n = engine->bank->fftSize;
    engine->noteOn(60);
    engine->noteOn(62);
    engine->noteOn(64);
    int frames = 0;
    while (engine->voices[0].gain <= 0.0f) {
        engine->advanceVoiceList();
        ++frames;
    }
    // Repeated float additions of 0.01 round a little, hence the tolerance of a frame or two in
    // the counts.
    EXPECT_NEAR(frames, n + 512, 1);
    while (engine->voices[0].gainRate != 0.0f) {
        engine->advanceVoiceList();
        ++frames;
    }
    EXPECT_NEAR(frames, n + 612, 2);
    EXPECT_EQ(engine->voices[0].gain, 1.0f);

    engine->noteOff(60);
    // At 0.01 a frame, falling from zero to -N / 10000 takes N / 100 frames, on top of the 100
    // from full gain to zero.
    const double leaveBelow = -n * 0.0001;
    int fading = 0;
    while (engine->voiceCount == 3) {
        // A voice still listed here must not be below the limit yet, so removal has to happen in
        // the same call that takes the gain below it.
        ASSERT_GE(static_cast<double>(engine->voices[0].gain), leaveBelow) << "left only once below";
        engine->advanceVoiceList();
        ++fading;
    }
    EXPECT_NEAR(fading, 100 + n / 100, 2);
    EXPECT_EQ(engine->voiceCount, 2);
    // Removal fills the gap with the last entry instead of shifting, so the order of notes is not
    // kept: keys 24, 26, 28 become 28, 26.
    EXPECT_EQ(engine->voices[0].key, 28) << "the last voice moved into the slot";
    EXPECT_EQ(engine->voices[1].key, 26);
}

// The note-on writes an offset of 12, but advanceVoiceList sets it back to zero in constant mode,
// where the key is carried by Key Const instead. The gain stays at its start value.
TEST(MidiVoiceList, ConstantModeKeepsEntryZeroUntransposed) {
    auto engine = preparedEngine();
    engine->noteOn(72);
    ASSERT_EQ(engine->voices[0].semitoneOffset, 12.0f);
    engine->advanceVoiceList();
    EXPECT_EQ(engine->voices[0].semitoneOffset, 0.0f);
    EXPECT_EQ(engine->voices[0].gain, startGain(*engine)) << "no fade in constant mode";
}

TEST(MidiVoiceList, ResetVoicesClearsKeysButKeepsTheList) {
    auto engine = eightVoiceEngine();
    engine->noteOn(60);
    engine->noteOn(61);
    engine->keysChanged.store(0);
    engine->resetVoices();
    EXPECT_EQ(engine->voiceCount, 2);
    for (int k = 0; k < kKeyCount; ++k)
        EXPECT_EQ(engine->keyHeld[k].load(), 0) << k;
    EXPECT_EQ(engine->keysChanged.load(), 1) << "the keyboard is redrawn";
}

} // namespace
