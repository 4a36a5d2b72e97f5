#pragma once
// The on-screen keyboard's geometry and marks, without drawing: 49 keys
// (index = MIDI note - 36), 29 white keys 6 pixels apart and 20 black keys
// 42 pixels per octave, and the keys the origin and constant parameters name.
namespace keyboard {

constexpr int kWhiteKeys = 29;
constexpr int kBlackKeys = 20;
constexpr int kKeys = 49;
constexpr int kWhiteWidth = 7;
constexpr int kWhiteHeight = 24;
constexpr int kBlackWidth = 7;
constexpr int kBlackHeight = 14;
constexpr int kBlackRowLeft = 3;   // the black-key row starts 3 pixels in
constexpr int kBlackSpriteTop = 24; // black-key sprites below the white-key ones in each sprite bitmap

struct Key {
    int index; // 0..48
    int x;     // left edge, relative to the keyboard's left
};

// White key number 0..28 and black key number 0..19, left to right.
Key whiteKey(int number);
Key blackKey(int number);

// The origin key the value of the origin parameter names (trunc(49 v + 0.5)),
// or -1 when it names none (1.0 gives 49; negative and NaN values name none).
int originKey(float originValue);
// The constant key (trunc(128 v)) while the constant mode is on, else -1;
// values naming no on-screen key (49/128 and up, negative, NaN) give -1.
int constantKey(float constantValue, float constantOn);

} // namespace keyboard
