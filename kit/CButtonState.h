#pragma once
// Mouse buttons, modifier keys and keyboard codes as the views receive them.
// Virtual key and modifier numbers are those of the VST 2.4 editor key
// opcodes, so host key events pass through unchanged.

// Button and modifier bits of a mouse event.
enum CButton : long {
    kLButton = 1,
    kMButton = 2,
    kRButton = 4,
    kShift = 8,
    kControl = 16,
    kAlt = 32,
    kApple = 64,
};

enum CMouseEventResult {
    kMouseEventNotHandled = 0,
    kMouseEventHandled,
    // The view has done its work on the press; no moves or release follow.
    kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

// Virtual keys (CKeyCode::virt); 0 means "a character key, see character".
enum CVirtualKey : unsigned char {
    kKeyNone = 0,
    kKeyBack = 1,
    kKeyTab = 2,
    kKeyReturn = 4,
    kKeyEscape = 6,
    kKeySpace = 7,
    kKeyEnd = 9,
    kKeyHome = 10,
    kKeyLeft = 11,
    kKeyUp = 12,
    kKeyRight = 13,
    kKeyDown = 14,
    kKeyPageUp = 15,
    kKeyPageDown = 16,
    kKeyEnter = 19,
};

// Modifier bits of CKeyCode::modifier.
enum CKeyModifier : unsigned char {
    kModifierShift = 1,
    kModifierAlternate = 2,
    kModifierCommand = 4,
    kModifierControl = 8,
};

struct CKeyCode {
    long character = 0;      // Unicode code point for character keys
    unsigned char virt = 0;  // CVirtualKey
    unsigned char modifier = 0;
};

// Answers of onKeyDown / onKeyUp.
constexpr long kKeyHandled = 1;
constexpr long kKeyNotHandled = -1;
