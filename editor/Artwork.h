#pragma once
// The editor's PNG resources by number (the numbering of resources/Sondrel.rc)
// and the skin of each Range entry.
#include "engine/ParameterIndex.h"

namespace artwork {
enum : long {
    skinRange12 = 101,
    wheelPointerStrip = 102, // 97 frames of 267 x 252
    wheelStrip = 103,        // 128 frames of 168 x 168
    knobStrip = 104,         // 97 frames of 35 x 35
    digitStrip = 106,
    keyHighlight = 107,
    glowDot = 108,
    keyboard = 109,
    skinRange6 = 110,
    skinRange1 = 111,
    skinRange4 = 112,
    skinRange3 = 113,
    skinRange2 = 114,
    toggleButton = 115,      // off above, on below, 40 x 40 each
    skinRange24 = 117,
    keyboardBlackKeys = 119,
    keyMenuGlyphs = 120,
    keyDot = 121,
    constantButton = 123,
    lampGlow = 124,
    lockButton = 126,
    copyButton = 127,        // up above, pressed below, 23 rows each
    midiWheelButton = 128,
};

// Skin of Range entry 0..6 (menu "1" .. "24"): the wheel scales' labels.
constexpr long kSkins[kRangeEntryCount] = {skinRange1, skinRange2, skinRange3, skinRange4,
                                           skinRange6, skinRange12, skinRange24};
constexpr int kPointerFrames = 97;
constexpr int kKnobFrames = 97;
} // namespace artwork
