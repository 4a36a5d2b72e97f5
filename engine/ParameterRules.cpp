/*
 * Turns stored parameter values into wheel, glide, transposition and mix quantities. Most rules
 * test for NaN first, then clamp, then compute, so the arithmetic and integer casts stay in range.
 * The glide, acceleration and damping rules take b from referenceRateFactor, which scales their
 * per-sample effect to the sample rate.
 */
#include "ParameterRules.h"

#include <cstring>

#include "ExtendedPower.h"
#include "ParameterIndex.h"

namespace parameterRules {
namespace {

bool isNaN(float v) { return v != v; }

// NaN fails both comparisons and passes through, so callers must test for it first.
float clampTo(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// trunc toward zero. A float of magnitude 2^24 or more is whole already, so
// only values inside the int32 range go through the conversion (a span or
// value no rule gives, NaN included, is returned as it is, never converted
// out of range).
float truncated(float v) {
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return v;
    return static_cast<float>(static_cast<int32_t>(v));
}

} // namespace

float referenceRateFactor(float sampleRate) {
    if (!(sampleRate > 0.0f))
        return 1.0f;
    const float b = 44100.0f / sampleRate;
    return b > 44100.0f ? 44100.0f : b;
}

bool switchOn(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7FFFFFFFu) != 0;
}

float wheelTarget(float value, bool snap, float rangeSemitones, float previous) {
    if (isNaN(value))
        return previous;
    const float v = clampTo(value, 0.0f, 1.0f);
    if (!snap)
        return v;
    // Span 48 has 24 steps: v = 0.5 gives trunc(12.5) = 12, then 12 / 48 * 2 = 0.5.
    if (rangeSemitones >= 48.0f)
        return truncated(24.0f * v + 0.5f) / rangeSemitones * 2.0f;
    return truncated(rangeSemitones * v + 0.5f) / rangeSemitones;
}

float glideStep(float smooth, float b, float previous, bool& jumps) {
    jumps = false;
    if (isNaN(smooth))
        return previous;
    const double v = clampTo(smooth, 0.0f, 1.0f);
    // Smooth 0 gives s = 0, g = 2 and a step of 0.0016·b; Smooth 1 gives g = 0.3 and about
    // 8.1e-7·b.
    const double s = 1.0 - (1.0 - v) * (1.0 - v);
    const double g = 2.0 - 1.7 * s;
    jumps = (s == 0.0);
    return static_cast<float>(g * g * g * g * b * 0.0001);
}

double acceleration(float inertia, float b, double previous) {
    if (isNaN(inertia))
        return previous;
    const double v = clampTo(inertia, 0.0f, 1.0f);
    return (v * 1e-8 + 5e-10) * b * b;
}

double damping(float gravity, float b, double previous) {
    if (isNaN(gravity))
        return previous;
    const double v = clampTo(gravity, 0.0f, 1.0f);
    // At 88200 Hz b is 0.5, so two samples damp as much as one at 44100 Hz.
    return powerNearOne(0.99999 - v * 0.0002, b);
}

float rangeSpan(float value, float previous) {
    const float x = value * static_cast<float>(kRangeEntryCount);
    // Values slightly below zero still pass, because the cast truncates x in (-1, 0) to entry 0.
    if (!(x > -1.0f && x < static_cast<float>(kRangeEntryCount)))
        return previous; // entry 7 (v = 1.0), anything beyond it, or NaN
    return kRangeSpans[static_cast<int32_t>(x)];
}

float originKey(float value, float previous) {
    if (isNaN(value))
        return previous;
    return clampTo(value * 49.0f, 0.0f, 49.0f);
}

int32_t constantSemitones(float value, int32_t previous) {
    if (isNaN(value))
        return previous;
    // The cast truncates toward zero; 0.1875 gives 24 - 24 = 0, no transposition.
    return static_cast<int32_t>(clampTo(value, -1.0f, 1.0f) * 128.0f - 24.0f);
}

float mixShare(float value, float previous) {
    if (isNaN(value))
        return previous;
    return clampTo(value, 0.0f, 1.0f);
}

} // namespace parameterRules
