#pragma once
// The host parameters by index (also the editor's control tags) and the wheel
// spans of the Range entries: defined here once for the engine, the plug-in,
// the editor and the controls.
#include <cstdint>

namespace parameterIndex {
enum : int32_t {
    pitchWheel = 0,
    mix = 1,
    smooth = 2,
    inertia = 3,
    gravity = 4,
    keyboard = 5,   // stored only: the on-screen keyboard's value
    range = 6,
    snap = 7,
    keyOrigin = 8,
    keyConstant = 9,
    preserveFormants = 10,
    constantOn = 11,
    formantWheel = 12,
    smoothTimbre = 13,
    inertiaTimbre = 14,
    gravityTimbre = 15,
    lockWheels = 16,
    snapTimbre = 17,
    midiWheel = 18,
    unused = 19,    // no storage; reads back as 0
};
} // namespace parameterIndex

// Range entries 0..6: the wheel span in semitones (a wheel at its ends shifts
// by half of it); the Range menu shows the half-span.
constexpr int32_t kRangeEntryCount = 7;
constexpr float kRangeSpans[kRangeEntryCount] = {2.0f, 4.0f, 6.0f, 8.0f, 12.0f, 24.0f, 48.0f};
