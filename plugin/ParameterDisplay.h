#pragma once
// What a host shows for a parameter: its value as a musician reads it and its
// unit. Pure functions, no state, no allocation, any thread.
//
// Every text is at most kParameterTextChars characters plus the terminating
// zero, for any stored value (NaN, infinities, denormals, huge numbers): a
// value shows what the engine makes of it (ParameterRules.h clamps it), and
// numbers are formatted with integer arithmetic, so every build writes the
// same characters.
//
//   wheels (0, 12)      the shift the wheel's value sets, in semitones, with
//                       its Snap switch, the Range in force and the origin
//                       key: (target - 0.5) * span + 24 - originKey; "+7.00", "st"
//                       (the constant transposition, Key Const, comes on top
//                       of the pitch wheel and shows as its own note)
//   Mix                 the wet share in percent, "100.0", "%"
//   Smooth              the glide's time across the whole wheel, "0.82", "s"
//                       (the glide is rate-independent)
//   Inertia             the value as it acts, 0..1, "0.50"
//   gravity             the value as it acts, 0..1, or "Off" from 1.0 (and for
//                       NaN), where the wheel's physics is off
//   internal 1          the stored keyboard value, "0.00"
//   Range               the shift at the wheel's ends, "+/-12", "st"
//   Key Orig            the origin key's note, middle C = "C4"; a fractional
//                       key adds its cents, "C4+50"
//   Key Const           the note the constant transposition moves middle C to
//   switches            "On" / "Off"
//   19                  "unused", no label
//
// A value the engine keeps its previous quantity for (NaN) shows "--", except
// where the previous quantity is known: the wheels (their current targets)
// and Range (the span in force, as for the value 1.0).

#include <cstdint>

constexpr int kParameterTextChars = 8; // the host's buffer holds 8 characters and a zero

// What the engine holds now, for the values that keep their previous quantity.
struct DisplayState {
    float rangeSemitones = 24.0f;
    float pitchTarget = 0.5f;
    float formantTarget = 0.5f;
};

// `values` holds the stored values of parameters 0..18. Out-of-range indices
// give an empty text.
void parameterDisplay(int32_t index, const float* values, const DisplayState& state,
                      char text[kParameterTextChars + 1]);

// "st", "%", "s" or empty.
const char* parameterLabel(int32_t index);
