/*
 * Builds the plug-in's panel, keeps its controls in step with the effect's parameters and animates
 * it from the host's idle calls. A host change goes from setParameter() into the mailbox, and
 * idleAt() passes it through applyPosted() to the control; a user's change goes from the control
 * through valueChanged() to the effect. The constructor makes the engine and the long-lived
 * bitmaps, open() adds the views and their artwork, and close() drops the views before that
 * artwork. Data shared with the audio thread, such as the input peak, is read and written through
 * atomics. snapshot() runs the same open, idle and close path without a window.
 */
#include "editor/EffectEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/CGlowLamp.h"
#include "controls/CKeyOption.h"
#include "controls/CKeyboard.h"
#include "controls/CRangeOption.h"
#include "controls/CStepKnob.h"
#include "controls/CStepKnobTimb.h"
#include "editor/Artwork.h"
#include "kit/CAnimKnob.h"
#include "kit/CFrame.h"
#include "kit/CKickButton.h"
#include "kit/COnOffButton.h"
#include "kit/COptionMenu.h"
#include "kit/Compositing.h"
#include "kit/GraphicsStartup.h"
#include "platform/TickCount.h"
#include "vst/AudioEffectX.h"

namespace pi = parameterIndex;

namespace {

// Rectangles of the panel's controls (left, top, right, bottom); each is one
// image of its artwork.
constexpr CRect kPitchWheelRect{27, 27, 294, 279};
// The same 267 x 252 size as the pitch wheel, 336 pixels further right; both wheels draw from one
// pointer strip, so the two sizes must stay equal.
constexpr CRect kFormantWheelRect{363, 27, 630, 279};
constexpr CRect kSmoothRect{231, 277, 266, 312};
constexpr CRect kMixRect{275, 317, 310, 352};
constexpr CRect kGravityRect{11, 317, 46, 352};
constexpr CRect kInertiaRect{55, 277, 90, 312};
constexpr CRect kGravityTimbreRect{381, 317, 416, 352};
constexpr CRect kInertiaTimbreRect{479, 317, 514, 352};
constexpr CRect kSmoothTimbreRect{577, 317, 612, 352};
// 175 pixels wide: 28 steps of 6 pixels between the white keys plus the last key's full 7.
constexpr CRect kKeyboardRect{73, 337, 248, 361};
constexpr CRect kRangeMenuRect{9, 8, 49, 48};
constexpr CRect kKeyMenuRect{52, 368, 116, 385};
constexpr CRect kSnapRect{270, 10, 310, 50};
constexpr CRect kSnapTimbreRect{606, 10, 646, 50};
constexpr CRect kPreserveFormantsRect{345, 10, 385, 50};
constexpr CRect kConstantOnRect{189, 368, 269, 386};
constexpr CRect kMidiWheelRect{122, 368, 187, 384};
constexpr CRect kLockRect{305, 144, 351, 173};
constexpr CRect kCopyRect{305, 268, 352, 291};
constexpr CRect kLampRect{310, 206, 346, 242};

constexpr int kKnobImageHeight = 35;
constexpr int kKeyMenuOctaves = 4; // C2 .. B5, then C6
constexpr int kFirstKeyMenuOctave = 2;
constexpr const char* kKeyNameFormats[12] = {"C%i", "C%i#", "D%i", "D%i#", "E%i", "F%i",
                                             "F%i#", "G%i", "G%i#", "A%i", "A%i#", "B%i"};
// The order must match artwork::kSkins and kRangeSpans, since the entry number indexes all three.
constexpr const char* kRangeMenuTexts[kRangeEntryCount] = {"1", "2", "3", "4", "6", "12", "24"};
// An arbitrary start for the ticks of a snapshot's idles (open() resets the
// lamp's last tick to 0, so the first idle refreshes the lamp at once).
constexpr uint32_t kSnapshotFirstTick = 100000;

// Any nonzero value counts as on, including negative ones and NaN.
bool isSwitchOn(float value) { return value != 0.0f; }

// The Range entry of a value as the menu selects it: trunc(7 v + 0.5), capped
// at 6; negative values (and NaN) count as entry 0.
int roundedRangeEntry(float value) {
    if (!(value >= 0.0f)) return 0;
    // 0.5 gives 3.5 + 0.5 and entry 4, the text "6"; 0.95 gives 7.15, which the cap brings back to
    // 6.
    return std::min(int(float(kRangeEntryCount) * value + 0.5f), kRangeEntryCount - 1);
}

// The skin of a value a host sets: trunc(7 v), 6 from 1 up; negative values
// give 0, NaN keeps the skin shown (-1).
int truncatedRangeEntry(float value) {
    // NaN has to be caught first, because both comparisons below are false for it and it would
    // reach the cast to int.
    if (std::isnan(value)) return -1;
    if (value >= 1.0f) return kRangeEntryCount - 1;
    if (value <= 0.0f) return 0;
    // 0.5 gives 3.5 and so entry 3.
    return std::min(int(float(kRangeEntryCount) * value), kRangeEntryCount - 1);
}

// Both menus: the pop-up's face and colours; the closed menus draw glyphs.
void applyMenuSettings(CControl* control) {
    auto* menu = dynamic_cast<COptionMenu*>(control);
    if (!menu) return;
    CFontDesc font("Verdana", 18);
    menu->setFont(&font);
    menu->setFontColor({140, 150, 170, 255});
    menu->setBackColor({0, 0, 0, 0});
    menu->setTextTransparency(true);
}

} // namespace

EffectEditor::EffectEditor(AudioEffectX* owner, AudioEngine*& effectEngine) : AEffGUIEditor(owner) {
    try {
        windowOpen = false;
        engine = new AudioEngine();
        effectEngine = engine;
        kitgraphics::startup();
        // skins, wheelStrip, digitStrip and glowDot are plain pointers borrowed from these
        // handles, so they are valid only while ownArtwork holds its entries.
        ownArtwork.reserve(kRangeEntryCount + 3);
        for (int i = 0; i < kRangeEntryCount; ++i) {
            ownArtwork.emplace_back(artwork::kSkins[i]);
            skins[i] = ownArtwork.back();
        }
        ownArtwork.emplace_back(artwork::wheelStrip);
        wheelStrip = ownArtwork.back();
        ownArtwork.emplace_back(artwork::digitStrip);
        digitStrip = ownArtwork.back();
        ownArtwork.emplace_back(artwork::glowDot);
        glowDot = ownArtwork.back();
    } catch (...) {
        // The base registered this editor with the effect: take it back, or
        // the effect would delete it a second time.
        if (effect) effect->setEditor(nullptr);
        // A constructor that throws gets no destructor call, so what was built is undone by hand
        // here. If the engine itself failed to construct, the pointer is still null and the delete
        // does nothing. The effect's copy is cleared too, or it would point at a destroyed engine.
        releaseArtwork();
        delete engine;
        engine = nullptr;
        effectEngine = nullptr;
        throw;
    }
    // The panel's size is the skins' size.
    const CBitmap* sizing = skins[5];
    const bool loaded = sizing && sizing->isLoaded();
    // The order is top, left, bottom, right, so the height comes before the width. The constants
    // stand in when the skin did not load, which gives open() a usable frame size either way.
    rect = {0, 0, int16_t(loaded ? sizing->getHeight() : kPanelHeight),
            int16_t(loaded ? sizing->getWidth() : kPanelWidth)};
    clearViewMembers();
    captionFade = 255;
}

EffectEditor::~EffectEditor() {
    // The views go first, as they hold pointers to the bitmaps and reach the engine through this
    // object. The graphics shutdown comes last, after the bitmaps are released.
    close();
    releaseArtwork();
    delete engine;
    engine = nullptr;
    kitgraphics::shutdown();
}

void EffectEditor::releaseArtwork() {
    windowArtwork.clear();
    ownArtwork.clear();
    // The handles that backed these pointers are gone, so the pointers are cleared with them.
    std::fill(std::begin(skins), std::end(skins), nullptr);
    wheelStrip = digitStrip = glowDot = nullptr;
}

void EffectEditor::clearViewMembers() {
    for (CControl** member : {&wheelPitch, &mixKnob, &smoothKnob, &inertiaKnob, &gravityKnob, &rangeMenu, &snapButton,
                              &preserveFormantsButton, &constantOnButton, &midiWheelButton, &lockButton,
                              &keyOriginMenu, &smoothTimbreKnob, &inertiaTimbreKnob, &gravityTimbreKnob,
                              &snapTimbreButton, &wheelFormant, &copyButton, &inputLamp, &keyboard})
        *member = nullptr;
    // controls refers to the same views as the named members, so both sets are cleared together
    // and neither keeps a pointer to a destroyed view.
    std::fill(std::begin(controls), std::end(controls), nullptr);
}

float EffectEditor::parameter(int32_t index) const { return effect ? effect->getParameter(index) : 0.0f; }

float EffectEditor::contextParameter(long index) const {
    // The check comes before the narrowing to 32 bits, so an index outside the parameters reads as
    // 0 and never reaches the effect.
    if (index < 0 || index >= kParameterCount) return 0.0f;
    return parameter(int32_t(index));
}

// ---- Window ----

void EffectEditor::place(CFrame* target, CControl*& member, CControl* control, bool showsParameter) {
    member = control;
    const long tag = control->getTag();
    // Only a control that shows a parameter enters controls. Without the flag the lamp, placed
    // last with tag 0, would take the pitch wheel's slot, and posted pitch values would go to the
    // lamp.
    if (showsParameter && tag >= 0 && tag < kParameterCount) {
        controls[tag] = control;
        control->setValue(parameter(int32_t(tag)));
    } else {
        control->setValue(0.0f);
    }
    target->addView(control);
}

bool EffectEditor::open(void* parent) {
    // Stays false until the panel is complete, so an idle arriving during construction returns at
    // once.
    windowOpen = false;
    AEffGUIEditor::open(parent);
    // Values posted before this point are read below from the effect itself;
    // anything posted from now on is shown at the next idle.
    mailbox.clear();
    clearViewMembers();

    auto* panel = new CFrame(CRect(0, 0, rect.right - rect.left, rect.bottom - rect.top), parent, this);
    panel->setBackground(skins[0]);
    setKnobMode(int32_t(kLinearMode));

    windowArtwork.clear();
    // The handles keep the bitmaps alive until close(), so the controls can be given plain
    // pointers.
    auto art = [this](long resourceID) {
        windowArtwork.emplace_back(resourceID);
        return windowArtwork.back().get();
    };
    CBitmap* pointerStrip = art(artwork::wheelPointerStrip);
    CBitmap* knobStrip = art(artwork::knobStrip);
    // A strip of 97 frames, each 252 rows high, is 24444 rows; dividing gives the height of one
    // frame.
    const CCoord pointerFrameHeight = pointerStrip->getHeight() / artwork::kPointerFrames;

    // In drawing order; each control gets its parameter's value (or 0).
    auto* pitch = new CStepKnob(kPitchWheelRect, this, pointerStrip, wheelStrip, pointerFrameHeight);
    pitch->setTransparency(false);
    place(panel, wheelPitch, pitch);
    auto* formant = new CStepKnobTimb(kFormantWheelRect, this, pointerStrip, wheelStrip, pointerFrameHeight);
    formant->setTransparency(false);
    place(panel, wheelFormant, formant);

    auto knob = [&](const CRect& r, long tag) {
        auto* k = new CAnimKnob(r, this, tag, artwork::kKnobFrames, kKnobImageHeight, knobStrip);
        k->setTransparency(false);
        return k;
    };
    place(panel, smoothKnob, knob(kSmoothRect, pi::smooth));
    place(panel, mixKnob, knob(kMixRect, pi::mix));
    place(panel, gravityKnob, knob(kGravityRect, pi::gravity));
    place(panel, inertiaKnob, knob(kInertiaRect, pi::inertia));
    place(panel, gravityTimbreKnob, knob(kGravityTimbreRect, pi::gravityTimbre));
    place(panel, inertiaTimbreKnob, knob(kInertiaTimbreRect, pi::inertiaTimbre));
    place(panel, smoothTimbreKnob, knob(kSmoothTimbreRect, pi::smoothTimbre));

    place(panel, keyboard,
          new CKeyboard(kKeyboardRect, this, art(artwork::keyboard), art(artwork::keyboardBlackKeys),
                        art(artwork::keyHighlight), art(artwork::keyDot)));

    auto* range = new CRangeOption(kRangeMenuRect, this);
    applyMenuSettings(range);
    for (const char* text : kRangeMenuTexts) range->addEntry(text, -1);
    place(panel, rangeMenu, range);
    auto* keys = new CKeyOption(kKeyMenuRect, this, art(artwork::keyMenuGlyphs));
    applyMenuSettings(keys);
    char name[8];
    // Four octaves of twelve names and the final C6 make 49 entries, one for each key of the
    // on-screen keyboard. The longest name, such as "C2#", fits the buffer with room to spare.
    for (int octave = kFirstKeyMenuOctave; octave < kFirstKeyMenuOctave + kKeyMenuOctaves; ++octave)
        for (const char* format : kKeyNameFormats) {
            std::snprintf(name, sizeof name, format, octave);
            keys->addEntry(name, -1);
        }
    std::snprintf(name, sizeof name, kKeyNameFormats[0], kFirstKeyMenuOctave + kKeyMenuOctaves);
    keys->addEntry(name, -1);
    place(panel, keyOriginMenu, keys);

    CBitmap* toggle = art(artwork::toggleButton);
    place(panel, snapButton, new COnOffButton(kSnapRect, this, pi::snap, toggle));
    place(panel, snapTimbreButton, new COnOffButton(kSnapTimbreRect, this, pi::snapTimbre, toggle));
    place(panel, preserveFormantsButton, new COnOffButton(kPreserveFormantsRect, this, pi::preserveFormants, toggle));
    place(panel, constantOnButton,
          new COnOffButton(kConstantOnRect, this, pi::constantOn, art(artwork::constantButton)));
    place(panel, midiWheelButton,
          new COnOffButton(kMidiWheelRect, this, pi::midiWheel, art(artwork::midiWheelButton)));
    place(panel, lockButton, new COnOffButton(kLockRect, this, pi::lockWheels, art(artwork::lockButton)));
    CBitmap* copyArt = art(artwork::copyButton);
    // The image holds the up and pressed pictures one above the other, so half its height is one
    // picture. The button starts at 0 and stays out of controls because its tag names no
    // parameter.
    place(panel, copyButton,
          new CKickButton(kCopyRect, this, kCopyButtonTag, CCoord(copyArt->getHeight() / 2), copyArt), false);
    // The lamp shares tag 0 with the pitch wheel but shows no parameter.
    place(panel, inputLamp, new CGlowLamp(kLampRect, this, art(artwork::lampGlow)), false);

    // Must come before showSkin(), which does nothing without a frame.
    frame = panel;
    captionFade = kCaptionFadeAtOpen;
    lastLampTick = 0;
    // No entry is -1, so the call below cannot be taken for a repeat and replaces the provisional
    // skins[0], even when the same skin was shown in the last window.
    skinShown = -1;
    showSkin(roundedRangeEntry(parameter(pi::range)));
    windowOpen = true;
    return true;
}

void EffectEditor::close() {
    windowOpen = false;
    // The pointers are dropped before the frame destroys the views behind them.
    clearViewMembers();
    AEffGUIEditor::close(); // destroys the frame and its views
    windowArtwork.clear();  // after the views forgot them
}

void EffectEditor::showSkin(int entry) {
    // Also filters the -1 that truncatedRangeEntry() gives for NaN. Returning on an unchanged
    // entry spares a redraw of the whole panel while a host automates the range within one step.
    if (entry < 0 || entry >= kRangeEntryCount || entry == skinShown || !frame) return;
    skinShown = entry;
    frame->setBackground(skins[entry]);
    frame->invalid();
}

// ---- Parameters ----

void EffectEditor::setParameter(int32_t index, float value) { mailbox.post(index, value); }

void EffectEditor::applyPosted(int32_t index, float value) {
    switch (index) {
    case pi::keyboard:
    case pi::keyOrigin:
    case pi::keyConstant:
    case pi::constantOn:
        // The setValue() at the end reaches only the control with this very index, so the
        // keyboard, which marks the origin and constant keys, has to be redrawn separately.
        if (keyboard) keyboard->invalid();
        break;
    case pi::range:
        showSkin(truncatedRangeEntry(value));
        break;
    default:
        break;
    }
    if (index >= 0 && index < kParameterCount && controls[index]) controls[index]->setValue(value);
}

void EffectEditor::setFollower(int32_t index, float value) {
    // Uses setParameter(), not setParameterAutomated(), so a parameter that merely follows another
    // is not reported to the host as a user's edit.
    if (effect) effect->setParameter(index, value);
}

void EffectEditor::valueChanged(CControl* control) {
    if (!control || !effect) return;
    const long tag = control->getTag();
    const float value = control->getValue();
    switch (tag) {
    case pi::pitchWheel:
        // The control is compared as well as the tag, because the lamp also carries tag 0. With
        // the lock on, the formant wheel takes the same value.
        if (control == wheelPitch && isSwitchOn(parameter(pi::lockWheels))) setFollower(pi::formantWheel, value);
        break;
    case pi::formantWheel:
        if (isSwitchOn(parameter(pi::lockWheels))) setFollower(pi::pitchWheel, value);
        break;
    // This relies on the effect still holding the old range: the new value is handed over only
    // after the switch, so parameter(pi::range) gives the old span here.
    case pi::range: {
        // Rescale both wheels so that their shift in semitones survives.
        const float oldSpan = kRangeSpans[roundedRangeEntry(parameter(pi::range))];
        const float newSpan = kRangeSpans[roundedRangeEntry(value)];
        const float ratio = oldSpan / newSpan;
        for (int32_t wheel : {pi::pitchWheel, pi::formantWheel}) {
            // Distances from the centre scale by the ratio. If the new span is twice the old one,
            // the ratio is 0.5 and a wheel at 0.75 moves to 0.625. If it is half, a wheel at 0.9
            // would land on 1.3 and is clamped to 1, so a shift too large for the new scale ends
            // at its edge.
            const float p = (parameter(wheel) - 0.5f) * ratio + 0.5f;
            setFollower(wheel, std::clamp(p, 0.0f, 1.0f));
        }
        if (engine) engine->reapplyAll.store(1, std::memory_order_relaxed);
        break;
    }
    case kCopyButtonTag:
        // The button reports 1 once per click released over it.
        if (value == 1.0f) {
            setFollower(pi::gravityTimbre, parameter(pi::gravity));
            setFollower(pi::inertiaTimbre, parameter(pi::inertia));
            setFollower(pi::smoothTimbre, parameter(pi::smooth));
        }
        break;
    default:
        break;
    }
    // The lamp shares tag 0 but never reports; only a parameter's control does.
    if (tag >= 0 && tag < kParameterCount && control == controls[tag]) effect->setParameterAutomated(int32_t(tag), value);
    control->setDirty(true);
}

// ---- Idle ----

void EffectEditor::idle() { idleAt(tickCountMilliseconds()); }

void EffectEditor::idleAt(uint32_t now) {
    if (!engine || !windowOpen || !frame) return;
    // Drained before the redraws are requested, so the frame's idle at the end already draws with
    // the new values.
    mailbox.take([this](int32_t index, float value) { applyPosted(index, value); });

    // A wheel is redrawn while the engine's count is below the settled mark or the caption is
    // still fading; after that an idle costs no wheel drawing.
    if (wheelPitch && (engine->pitchSettleCount.load(std::memory_order_relaxed) < kSettledSamples || captionFade != 0))
        wheelPitch->invalid();
    if (wheelFormant &&
        (engine->formantSettleCount.load(std::memory_order_relaxed) < kSettledSamples || captionFade != 0))
        wheelFormant->invalid();
    // The exchange reads and clears the flag in one step, so a key change that arrives afterwards
    // sets it again and is seen at the next idle.
    if (engine->keysChanged.exchange(0, std::memory_order_acq_rel) != 0 && keyboard) keyboard->invalid();

    // The unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x18 it gives
    // 40, and the lamp steps on time. A negative result, from a tick that went back, also steps
    // the lamp and so resets the reference.
    const int32_t sinceLamp = int32_t(now - lastLampTick);
    if (sinceLamp >= kLampPeriodMilliseconds || sinceLamp < 0) {
        stepLamp();
        lastLampTick = now;
    }

    // Comes last, so that what was invalidated above is drawn in this same idle.
    if (!isInIdleStuff() && frame) frame->idle();
}

void EffectEditor::stepLamp() {
    // One step per lamp period: the 200 set at open take about 8 seconds to reach 0.
    if (captionFade > 0) --captionFade;
    // Lower the peak without losing a rise the audio thread makes meanwhile.
    float peak = engine->inputPeak.load(std::memory_order_relaxed);
    float lowered;
    do {
        lowered = std::max(peak - kLampDecayPerPeriod, 0.0f);
        // std::max() returns its first argument when that is NaN, so NaN is replaced here. The
        // exchange compares bits, so a stored NaN still matches and is overwritten with 0.
        if (!(lowered >= 0.0f)) lowered = 0.0f; // NaN
    } while (!engine->inputPeak.compare_exchange_weak(peak, lowered, std::memory_order_relaxed));
    if (inputLamp) {
        // The cubic curve lifts low levels: a peak of 0.5 is lowered to 0.3, x is 0.7 and the lamp
        // shows about 0.66.
        const float x = 1.0f - lowered;
        inputLamp->setValue(1.0f - x * x * x);
        inputLamp->invalid();
    }
}

// ---- Snapshot ----

bool EffectEditor::snapshot(const PanelSnapshotOptions& options, PixelImage& picture) {
    // open() would replace the frame and views of a window in use, so the call is refused before
    // anything is changed.
    if (windowOpen || frame || !engine) return false;
    // Read before the options overwrite them, so that the engine can be given its own positions
    // back at the end.
    const float pitchWas = engine->pitchPosition.load(std::memory_order_relaxed);
    const float formantWas = engine->formantPosition.load(std::memory_order_relaxed);
    if (options.setWheelPositions) {
        engine->pitchPosition.store(options.pitchPosition, std::memory_order_relaxed);
        engine->formantPosition.store(options.formantPosition, std::memory_order_relaxed);
    }
    open(nullptr);
    uint32_t now = kSnapshotFirstTick;
    // Runs one idle more than idlePeriods, and a negative count still gives one. With 2 the ticks
    // are 100000, 100040 and 100080, each far enough from the last to step the lamp and the
    // caption.
    for (int i = 0; i <= std::max(options.idlePeriods, 0); ++i, now += kLampPeriodMilliseconds) idleAt(now);
    // Must be taken before close(), which destroys the frame that holds the image.
    picture = compositing::toStraightAlpha(frame->getImage());
    close();
    if (options.setWheelPositions) {
        engine->pitchPosition.store(pitchWas, std::memory_order_relaxed);
        engine->formantPosition.store(formantWas, std::memory_order_relaxed);
    }
    return true;
}
