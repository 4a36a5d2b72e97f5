#pragma once
// Where the layers of a wheel go, computed from the values it shows: the
// pointer frame at the target, the turning wheel's frame at the engine's
// position, the snap marker on its circle and the glyphs of the semitone
// readout. Arithmetic only, so that it can be checked without pixels.
//
// Every function is safe for any float: out-of-range values pick the nearest
// frame or wrap as described, and a NaN leaves out the layer it would place.
#include <optional>

#include "controls/GlyphBlit.h"
#include "kit/CRect.h"

namespace wheel {

constexpr int kPointerFrames = 97;     // 96 steps across the scale; 0.5 is frame 48
constexpr int kWheelFrames = 128;      // one full turn of the wheel strip
constexpr int kFramesPerUnit = 96;     // a change of 1 turns the wheel 270 degrees
constexpr int kWheelInset = 49;        // the wheel strip's corner inside the control
constexpr int kDigitWidth = 16;        // glyph cells of the digit strip
constexpr int kDigitHeight = 32;
constexpr int kPlusGlyph = 10;
constexpr int kMinusGlyph = 11;
constexpr int kPointGlyph = 12;

// Pointer frame for the control's value: trunc(96 v + 0.5), frame 0 below 0
// (and for NaN), the last frame above 1.
int pointerFrame(float value, int frameCount = kPointerFrames);

// Frame of the turning wheel at `position`: trunc(96 p + 0.5) taken modulo
// 128, so the wheel keeps turning past the ends of the scale in both
// directions (position -0.25 gives frame 105). nullopt for NaN or infinity.
std::optional<int> wheelFrame(float position);

// Top-left corner of the 32 x 32 snap marker for `target`, on a circle of
// radius 119 around the wheel's centre (left + 133, top + 133): target 0 at
// the lower left (135 degrees on screen), 0.5 at the top, 1 at the lower
// right. nullopt for a target that is not finite.
std::optional<CPoint> snapMarkerCorner(float target, CPoint controlTopLeft);

// The readout of the shift at `position` for a scale of `rangeSemitones`:
// two integer digits, a point, two decimals and a sign (minus below the
// centre even when the shift rounds to zero, none at exactly zero), from the
// hundredths leftwards in cells 15 pixels apart. Shifts of 100 semitones or
// more show their last four digits. Empty when the shift is not finite.
using Readout = GlyphRun<6>;
Readout readout(float position, float rangeSemitones, CPoint controlTopLeft);

} // namespace wheel
