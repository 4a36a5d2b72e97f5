// The controls draw while the audio thread moves the engine's shared fields:
// every field they read is a relaxed atomic, so a thread sanitizer build
// reports nothing here (and every build draws without tearing a value).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "controls/CGlowLamp.h"
#include "controls/CKeyboard.h"
#include "controls/CKeyOption.h"
#include "controls/CRangeOption.h"
#include "controls/CStepKnob.h"
#include "controls/CStepKnobTimb.h"
#include "tests/controls/ControlsTestSupport.h"

namespace {

TEST_F(WindowFixture, ControlsDrawWhileTheEngineMovesItsFields) {
    Artwork pointer(art::kPointerStrip), wheelStrip(art::kWheelStrip), keyboardPicture(art::kKeyboard),
        blackKeys(art::kBlackKeys), highlight(art::kKeyHighlight), dot(art::kKeyDot), glyphs(art::kKeyMenuGlyphs),
        glow(art::kLampGlow);
    editor.captionFade = 200;
    auto* pitch = new CStepKnob(place::kPitchWheel, &editor, pointer.get(), wheelStrip.get(), art::kPointerFrameHeight);
    auto* formant =
        new CStepKnobTimb(place::kFormantWheel, &editor, pointer.get(), wheelStrip.get(), art::kPointerFrameHeight);
    auto* keys = new CKeyboard(place::kKeyboard, &editor, keyboardPicture.get(), blackKeys.get(), highlight.get(), dot.get());
    auto* range = new CRangeOption(place::kRangeMenu, &editor);
    for (int k = 0; k < kRangeEntryCount; ++k) range->addEntry("x");
    auto* key = new CKeyOption(place::kKeyMenu, &editor, glyphs.get());
    for (int k = 0; k < 49; ++k) key->addEntry("x");
    auto* lamp = new CGlowLamp(place::kLamp, &editor, glow.get());
    for (CView* v : std::initializer_list<CView*>{pitch, formant, keys, range, key, lamp}) frame.addView(v);

    AudioEngine& engine = *editor.engine;
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    // The audio side: wheels gliding past their ends, Snap and Range
    // switching, keys going down and up, the input peak rising. It also sets
    // control values, as a host automating parameters from its audio thread does.
    std::thread audio([&] {
        constexpr auto relaxed = std::memory_order_relaxed;
        for (int i = 0; !stop.load(relaxed); ++i) {
            const float p = float(i % 400) / 200.0f - 0.5f;
            engine.pitchPosition.store(p, relaxed);
            engine.formantPosition.store(1.0f - p, relaxed);
            engine.pitchTarget.store(p, relaxed);
            engine.formantTarget.store(1.0f - p, relaxed);
            engine.snapPitch.store(i & 1, relaxed);
            engine.snapFormant.store((i >> 1) & 1, relaxed);
            engine.rangeSemitones.store(kRangeSpans[i % kRangeEntryCount], relaxed);
            engine.keyHeld[i % kKeyCount].store((i / kKeyCount) & 1, relaxed);
            engine.inputPeak.store(float(i % 10) / 10.0f, relaxed);
            pitch->setValue(p);
            range->setValue(float(i % 7) / 7.0f);
            writes.fetch_add(1, relaxed);
        }
    });
    for (int round = 0; round < 60; ++round) {
        lamp->setValue(engine.inputPeak.load(std::memory_order_relaxed)); // as the editor's idle does
        for (CView* v : std::initializer_list<CView*>{pitch, formant, keys, range, key, lamp}) v->invalid();
        frame.idle();
    }
    while (writes.load() < 1000) std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_GE(writes.load(), 1000);
}

} // namespace
