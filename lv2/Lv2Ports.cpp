/*
 * Builds the two lists that describe the plug-in's ports: one for the parameters and one for the
 * display outputs. A parameter's entry joins its symbol, style and comment from a fixed table with
 * its name, its default from a new EffectProgram and its labelled values. Both lists are made on
 * the first call and then shared by reference, so callers see the same entries for the life of the
 * process.
 */
#include "lv2/Lv2Ports.h"

#include <cstdio>

#include "engine/AudioEngine.h"
#include "engine/ParameterIndex.h"
#include "plugin/ParameterNames.h"

namespace {

using namespace parameterIndex;

// The hand-written part of a parameter's port. Rows of the table below are matched to parameters
// by position alone, so a row must stand at its parameter's index.
struct Presentation {
    const char* symbol;
    PortStyle style;
    const char* comment;
};

// Symbols follow the parameter indices' own names.
constexpr Presentation kPresentation[kParameterCount] = {
    {"pitchWheel", PortStyle::continuous, "Pitch wheel: 0.5 is no shift, the ends shift by half the Range."},
    {"mix", PortStyle::continuous, "Share of the shifted signal; the rest is the input, delayed by the same latency."},
    {"smooth", PortStyle::continuous, "How slowly the pitch wheel glides to a new setting."},
    {"inertia", PortStyle::continuous, "How quickly the pitch wheel accelerates when its physics is on."},
    {"gravity", PortStyle::continuous, "How long the pitch wheel swings; 1.0 turns its physics off."},
    {"keyboard", PortStyle::hidden, "The on-screen keyboard's value; stored only."},
    {"range", PortStyle::enumeration, "The wheels' span: a wheel at its ends shifts by this much."},
    {"snap", PortStyle::toggle, "The pitch wheel snaps to semitones."},
    {"keyOrigin", PortStyle::enumeration, "The MIDI key that plays the input unshifted; the input shifts by this key's distance to C4."},
    {"keyConstant", PortStyle::continuous, "Constant transposition, set by the last MIDI note in constant mode."},
    {"preserveFormants", PortStyle::toggle, "Keeps the formants in place while the pitch moves."},
    {"constantOn", PortStyle::toggle,
     "On: the last MIDI note sets one constant transposition. Off: each held note plays a voice of its own (up to eight)."},
    {"formantWheel", PortStyle::continuous, "Formant (timbre) wheel: 0.5 is no shift, the ends shift by half the Range."},
    {"smoothTimbre", PortStyle::continuous, "How slowly the formant wheel glides to a new setting."},
    {"inertiaTimbre", PortStyle::continuous, "How quickly the formant wheel accelerates when its physics is on."},
    {"gravityTimbre", PortStyle::continuous, "How long the formant wheel swings; 1.0 turns its physics off."},
    {"lockWheels", PortStyle::toggle, "The formant wheel follows the pitch wheel."},
    {"snapTimbre", PortStyle::toggle, "The formant wheel snaps to semitones."},
    {"midiWheel", PortStyle::toggle, "MIDI pitch bend moves the pitch wheel."},
    {"unused", PortStyle::hidden, "Reserved; has no effect."},
};

// Only the plus sign needs adding, as %d writes the minus itself and zero takes no sign. So 12 in
// signed form gives "+12 semitones", and 1 in plain form gives "1 semitone".
std::string semitones(int n, bool signedForm) {
    char text[32];
    const char* unit = (n == 1 || n == -1) ? "semitone" : "semitones";
    if (signedForm && n > 0)
        std::snprintf(text, sizeof text, "+%d %s", n, unit);
    else
        std::snprintf(text, sizeof text, "%d %s", n, unit);
    return text;
}

std::vector<ScalePoint> wheelPoints() {
    return {{0.0f, "lowest (minus half the Range)"}, {0.5f, "centre (no shift)"}, {1.0f, "highest (plus half the Range)"}};
}

// Labelled values for a parameter, on its port's own 0 to 1 scale. Parameters without a case get
// an empty list.
std::vector<ScalePoint> scalePointsOf(int index) {
    switch (index) {
    case pitchWheel:
    case formantWheel:
        return wheelPoints();
    case mix:
        return {{0.0f, "0 % (dry)"}, {0.5f, "50 %"}, {1.0f, "100 % (shifted)"}};
    case gravity:
    case gravityTimbre:
        return {{1.0f, "physics off"}};
    case range: {
        // Entry k is the value k/7, as the Range menu sets it; it shows half the span.
        std::vector<ScalePoint> points;
        // The divisor is the number of entries, not the last index, so the top entry is 6/7 and
        // not 1. A span of 24 is shown as 12 semitones after the plus-minus sign, which the two
        // escaped bytes spell in UTF-8.
        for (int k = 0; k < kRangeEntryCount; ++k)
            points.push_back({static_cast<float>(k) / static_cast<float>(kRangeEntryCount),
                              "\xC2\xB1" + semitones(static_cast<int>(kRangeSpans[k]) / 2, false)});
        return points;
    }
    case keyOrigin: {
        // Key k is the value k/49 and stands for MIDI note 36 + k.
        std::vector<ScalePoint> points;
        // Key 24, for example, is the value 24/49 (about 0.49) and is labelled with note 60, C4.
        // As with the range, the last key stays below 1.
        for (int k = 0; k < kKeyCount; ++k)
            points.push_back({static_cast<float>(k) / static_cast<float>(kKeyCount), noteName(kLowestKeyNote + k)});
        return points;
    }
    case keyConstant: {
        // The value (s + 24)/128 transposes by s semitones.
        std::vector<ScalePoint> points;
        // Labels octaves only: -24 is 0, -12 is 0.09375, no transposition is 0.1875, +12 is
        // 0.28125 and +24 is 0.375.
        for (int s = -24; s <= 24; s += 12)
            points.push_back({static_cast<float>(s + 24) / 128.0f, semitones(s, true)});
        return points;
    }
    default:
        return {};
    }
}

} // namespace

// Expects a note of 0 or more, since the remainder indexes the names. Note 60 gives 60 / 12 - 1 =
// 4 and remainder 0, so "C4"; note 0 is "C-1".
std::string noteName(int note) {
    static constexpr const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int octave = note / 12 - 1;
    return kNames[note % 12] + std::to_string(octave);
}

const std::vector<ParameterPort>& parameterPorts() {
    static const std::vector<ParameterPort> ports = [] {
        // A new engine's values are the defaults; index 19 has no storage and reads 0.
        const EffectProgram fresh;
        std::vector<ParameterPort> list;
        for (int i = 0; i < kParameterCount; ++i) {
            const Presentation& p = kPresentation[i];
            // The index is checked before the read because fresh.value is used only for stored
            // parameters.
            const float defaultValue = i < kStoredParameters ? fresh.value[i] : 0.0f;
            list.push_back({i, p.symbol, parameterName(i), defaultValue, p.style, p.comment, i == mix, scalePointsOf(i)});
        }
        return list;
    }();
    return ports;
}

const std::vector<DisplayPort>& displayPorts() {
    using namespace lv2Port;
    // The bounds only describe the values: DisplayOutputs::write does not clamp to them. The 49
    // keys are split 17 + 17 + 15, so the ports start at notes 36, 53 and 70 and their largest
    // values are 2^17 - 1 = 131071 twice and 2^15 - 1 = 32767. A change to that split must be made
    // here and in write together.
    static const std::vector<DisplayPort> ports = {
        {pitchPosition, "pitchPosition", "Pitch Wheel Position", "Where the pitch wheel stands now, on the pitch wheel's scale; a constant transposition takes it beyond the ends.", -64.0f, 64.0f, false},
        {formantPosition, "formantPosition", "Formant Wheel Position", "Where the formant wheel stands now, on the formant wheel's scale.", -64.0f, 64.0f, false},
        {pitchTarget, "pitchTarget", "Pitch Wheel Target", "Where the pitch wheel is heading, snapped when it snaps.", -64.0f, 64.0f, false},
        {formantTarget, "formantTarget", "Formant Wheel Target", "Where the formant wheel is heading, snapped when it snaps.", -64.0f, 64.0f, false},
        {rangeSemitones, "rangeSemitones", "Wheel Span", "The semitones between a wheel's ends, as the Range sets them.", 2.0f, 48.0f, true},
        {snapPitch, "snapPitchOn", "Pitch Wheel Snaps", "1 while the pitch wheel snaps to semitones.", 0.0f, 1.0f, true},
        {snapFormant, "snapFormantOn", "Formant Wheel Snaps", "1 while the formant wheel snaps to semitones.", 0.0f, 1.0f, true},
        {inputPeak, "inputPeak", "Input Peak", "The highest input level of the last 40 to 80 ms.", 0.0f, 1.0f, false},
        {heldKeysFirst, "heldKeys1", "Held Keys 1", "Bit k: MIDI note 36 + k is held.", 0.0f, 131071.0f, true},
        {heldKeysFirst + 1, "heldKeys2", "Held Keys 2", "Bit k: MIDI note 53 + k is held.", 0.0f, 131071.0f, true},
        {heldKeysFirst + 2, "heldKeys3", "Held Keys 3", "Bit k: MIDI note 70 + k is held.", 0.0f, 32767.0f, true},
        {pitchWheelNow, "pitchWheelNow", "Pitch Wheel Now", "The pitch wheel setting as the plug-in holds it; MIDI pitch bend moves it.", 0.0f, 1.0f, false},
        {keyConstantNow, "keyConstantNow", "Key Const Now", "The constant transposition as the plug-in holds it; a note in constant mode sets it.", 0.0f, 1.0f, false},
    };
    return ports;
}
