/*
 * Turns a stored parameter value into the short text a host shows, and names its unit separately.
 * parameterDisplay picks a formatter by index; the formatters convert through parameterRules where
 * a rule exists and write their result through put, which bounds its length. A wheel's text
 * depends on more than its own value, so the caller passes the whole value array and the engine's
 * current range and targets.
 */
#include "plugin/ParameterDisplay.h"

#include <cmath>
#include <cstdio>

#include "engine/ParameterIndex.h"
#include "engine/ParameterRules.h"

namespace {

namespace p = parameterIndex;

constexpr float kReferenceRate = 44100.0f; // glide times are the same at every rate
constexpr int kLowestKeyNote = 36;         // MIDI note of key 0
constexpr int kMiddleC = 60;
// Key 24 above kLowestKeyNote is note 60, the same as kMiddleC. These constants must change
// together, or note names and wheel shifts stop agreeing.
constexpr int kCentreKey = 24;

// NaN is the one value unequal to itself. A build mode that assumes there are no NaNs would fold
// this to false and lose the "--" texts.
bool isNaN(float v) { return v != v; }

// NaN fails both comparisons and passes through unchanged, so callers deal with it first.
float clamped(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// Longer text is cut to kParameterTextChars characters; the destination needs one more byte for
// the terminator.
void put(char* text, const char* from) {
    int n = 0;
    while (n < kParameterTextChars && from[n] != '\0') {
        text[n] = from[n];
        ++n;
    }
    text[n] = '\0';
}

// x with `decimals` decimals (0..2), rounded half away from zero, with a sign
// when asked (none for a value that rounds to zero). Integer formatting only,
// so that every C runtime writes the same digits. Every value shown lies far
// inside +-9999; anything beyond (only a corrupt state could give it) is
// held there, and NaN shows "--".
void putFixed(char* text, double x, int decimals, bool sign) {
    // Tested before the limits, which NaN would pass, because llround has no specified result for
    // it.
    if (isNaN(static_cast<float>(x))) {
        put(text, "--");
        return;
    }
    x = x < -9999.0 ? -9999.0 : (x > 9999.0 ? 9999.0 : x);
    const int scale = decimals == 0 ? 1 : (decimals == 1 ? 10 : 100);
    // The sign is taken from the rounded units and the digits from their magnitude. With two
    // decimals, -3.456 becomes -346 units and prints -3.46; -0.5 keeps its minus although its
    // whole part is 0.
    const long long units = std::llround(x * scale);
    const long long magnitude = units < 0 ? -units : units;
    const char* prefix = units < 0 ? "-" : (sign && units > 0 ? "+" : "");
    char buffer[32];
    // The fraction is padded with zeros to its full width: 503 units split into 5 and 3 and print
    // 5.03, not 5.3.
    if (decimals == 0)
        std::snprintf(buffer, sizeof buffer, "%s%d", prefix, static_cast<int>(magnitude));
    else
        std::snprintf(buffer, sizeof buffer, "%s%d.%0*d", prefix, static_cast<int>(magnitude / scale), decimals,
                      static_cast<int>(magnitude % scale));
    put(text, buffer);
}

void putNote(char* text, int note, int cents) {
    static constexpr const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Integer division rounds toward zero, so negative notes are shifted by 11 to round down,
    // which keeps pitchClass within 0..11. Note 60 gives C4; note -1 gives octave -2 and class 11,
    // B-2.
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12) - 1;
    const int pitchClass = note - (octave + 1) * 12;
    char buffer[32];
    if (cents != 0)
        std::snprintf(buffer, sizeof buffer, "%s%d%+d", kNames[pitchClass], octave, cents);
    else
        std::snprintf(buffer, sizeof buffer, "%s%d", kNames[pitchClass], octave);
    put(text, buffer);
}

void putSwitch(char* text, float v) { put(text, parameterRules::switchOn(v) ? "On" : "Off"); }

// The engine's span is always one of the Range spans; anything else (only a
// corrupt state could give it) shows as the default span.
float knownSpan(float span) { return span >= 2.0f && span <= 48.0f ? span : 24.0f; }

void putWheel(char* text, int32_t index, const float* values, const DisplayState& state) {
    const bool pitch = index == p::pitchWheel;
    // NAN as the fallback makes an origin without a usable key recognisable, so no shift is worked
    // out from a substitute key.
    const float origin = parameterRules::originKey(values[p::keyOrigin], NAN);
    if (isNaN(origin)) {
        put(text, "--");
        return;
    }
    const float span = knownSpan(parameterRules::rangeSpan(values[p::range], state.rangeSemitones));
    const bool snap = parameterRules::switchOn(values[pitch ? p::snap : p::snapTimbre]);
    const float target =
        parameterRules::wheelTarget(values[index], snap, span, pitch ? state.pitchTarget : state.formantTarget);
    // As the engine turns a wheel position into semitones.
    const float semitones = (target - 0.5f) * span + (static_cast<float>(kCentreKey) - origin);
    // With a target of 0.75, a span of 24 and the origin at key 24, this shows +6.00; moving the
    // origin to key 36 makes it -6.00.
    putFixed(text, semitones, 2, true);
}

void putGlideTime(char* text, float smooth) {
    if (isNaN(smooth)) {
        put(text, "--");
        return;
    }
    bool jumps = false;
    const float step = parameterRules::glideStep(smooth, 1.0f, 0.0f, jumps);
    // At one step per sample, this is the time to cover a distance of 1: a step of 0.0001 takes
    // about 0.23 seconds.
    const double seconds = 1.0 / (static_cast<double>(step) * kReferenceRate);
    // The decimals are chosen after rounding to hundredths: 9.99 keeps two, while 9.996 rounds to
    // 1000 hundredths and shows 10.0, not 10.00.
    putFixed(text, seconds, std::llround(seconds * 100.0) < 1000 ? 2 : 1, false);
}

void putGravity(char* text, float gravity) {
    if (!(gravity < 1.0f)) { // 1.0 or more, and NaN: the wheel follows its glide
        put(text, "Off");
        return;
    }
    // Below 1.0 the physics is on: never show it rounded up to 1.00.
    double hundredths = std::llround(static_cast<double>(clamped(gravity, 0.0f, 1.0f)) * 100.0);
    // A gravity of 0.997 rounds to 100 hundredths and is held at 99, so it reads 0.99.
    if (hundredths > 99.0)
        hundredths = 99.0;
    putFixed(text, hundredths / 100.0, 2, false);
}

void putPlain(char* text, float v) {
    if (isNaN(v))
        put(text, "--");
    else
        putFixed(text, clamped(v, 0.0f, 1.0f), 2, false);
}

} // namespace

void parameterDisplay(int32_t index, const float* values, const DisplayState& state,
                      char text[kParameterTextChars + 1]) {
    // An index without a case leaves this empty string instead of the caller's old bytes.
    text[0] = '\0';
    switch (index) {
    case p::pitchWheel:
    case p::formantWheel:
        putWheel(text, index, values, state);
        break;
    case p::mix: {
        const float share = parameterRules::mixShare(values[index], NAN);
        if (isNaN(share))
            put(text, "--");
        else
            putFixed(text, share * 100.0, 1, false);
        break;
    }
    case p::smooth:
    case p::smoothTimbre:
        putGlideTime(text, values[index]);
        break;
    case p::inertia:
    case p::inertiaTimbre:
    case p::keyboard:
        putPlain(text, values[index]);
        break;
    case p::gravity:
    case p::gravityTimbre:
        putGravity(text, values[index]);
        break;
    case p::range: {
        // The span covers both directions together, so half of it is shown: 24 reads +/-12.
        const float span = knownSpan(parameterRules::rangeSpan(values[index], state.rangeSemitones));
        char number[16];
        putFixed(number, span / 2.0, 0, false);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "+/-%s", number);
        put(text, buffer);
        break;
    }
    case p::keyOrigin: {
        const float key = parameterRules::originKey(values[index], NAN);
        if (isNaN(key)) {
            put(text, "--");
            break;
        }
        // Rounding to the nearest key keeps the cents within -50..50. Key 24.3 reads C4+30, and
        // 23.6 reads C4-40.
        const long nearest = std::lround(key);
        putNote(text, kLowestKeyNote + static_cast<int>(nearest),
                static_cast<int>(std::lround((key - static_cast<float>(nearest)) * 100.0f)));
        break;
    }
    case p::keyConstant: {
        // The constant counts whole semitones from middle C: 0 reads C4 and -1 reads B3, without
        // cents.
        const float v = values[index];
        if (isNaN(v))
            put(text, "--");
        else
            putNote(text, kMiddleC + parameterRules::constantSemitones(v, 0), 0);
        break;
    }
    case p::snap:
    case p::preserveFormants:
    case p::constantOn:
    case p::lockWheels:
    case p::snapTimbre:
    case p::midiWheel:
        putSwitch(text, values[index]);
        break;
    case p::unused:
        put(text, "unused");
        break;
    default:
        break;
    }
}

// Units must match what parameterDisplay writes, since the host asks for text and label
// separately. Parameters without a unit get an empty string, never null, so the result can be
// copied directly.
const char* parameterLabel(int32_t index) {
    switch (index) {
    case p::pitchWheel:
    case p::formantWheel:
    case p::range:
        return "st";
    case p::mix:
        return "%";
    case p::smooth:
    case p::smoothTimbre:
        return "s";
    default:
        return "";
    }
}
