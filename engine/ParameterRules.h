#pragma once
// ParameterRules: how one stored parameter value becomes an engine quantity.
// Pure functions, no state, no allocation, any thread.
//
// Values in each rule's normal range (0..1, and -1..1 for Key Const, which
// MIDI notes below key 0 make negative) give exactly the documented result.
// Anything else a host or a preset can store is made harmless here, so that no
// float-to-integer conversion is out of range and no quantity becomes
// infinite or NaN:
// - NaN keeps the previous quantity (the caller passes it as `previous`);
// - any other value outside the normal range, infinities included, is
//   clamped to the nearest end of that range.
// Switches are the exception: on for any value whose bits are not ±0.0, NaN
// included, tested on the bits so that denormals-are-zero cannot turn a
// denormal "on" into "off".

#include <cstdint>

namespace parameterRules {

// Reference-rate factor b = 44100 / sampleRate (single precision). A rate
// that is NaN, zero or negative counts as 44100 Hz; rates below 1 Hz count as
// 1 Hz (b at most 44100); an infinite rate gives 0.
float referenceRateFactor(float sampleRate);

bool switchOn(float value);

// Parameters 0 and 12: the wheel target, snapped to whole semitones (steps of
// two semitones when the span is 48) when `snap` is set. Normal range 0..1.
float wheelTarget(float value, bool snap, float rangeSemitones, float previous);

// Parameters 2 and 13: the glide's per-sample step from Smooth.
// `jumps` is set when the rule says the glide goes straight to the target.
float glideStep(float smooth, float b, float previous, bool& jumps);

// Parameters 3 and 14: acceleration from Inertia, (v·1e-8 + 5e-10)·b·b.
double acceleration(float inertia, float b, double previous);

// Parameters 4 and 15: damping from gravity, (0.99999 − 0.0002·v)^b.
// The same bits on every build (see ExtendedPower.h).
double damping(float gravity, float b, double previous);

// Parameter 6: the wheel span in semitones for Range entry trunc(7·v);
// entries other than 0..6 (v = 1.0 gives 7) keep `previous`.
float rangeSpan(float value, float previous);

// Parameter 8: origin key 49·v, not rounded; 0..49.
float originKey(float value, float previous);

// Parameter 9: constant transposition trunc(128·v − 24) in semitones.
// Normal range -1..1, which gives -152..104.
int32_t constantSemitones(float value, int32_t previous);

// Parameter 1: the wet share. Normal range 0..1.
float mixShare(float value, float previous);

} // namespace parameterRules
