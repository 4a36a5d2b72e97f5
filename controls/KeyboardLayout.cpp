/*
 * Maps key numbers to semitone index and x position, and parameter values to keys, with -1 for no
 * key.
 */
#include "controls/KeyboardLayout.h"

namespace keyboard {
namespace {
constexpr int kWhiteInOctave[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kBlackInOctave[5] = {1, 3, 6, 8, 10};
constexpr int kBlackOffset[5] = {0, 8, 18, 25, 32};
constexpr int kOctavePixels = 42;

// The key a scaled value names: its integer part when that is a key, else -1.
int keyAt(float scaled) {
    // Written as a negation so that NaN is rejected too, before the conversion to int.
    if (!(scaled >= 0.0f && scaled < float(kKeys))) return -1;
    return int(scaled);
}
} // namespace

Key whiteKey(int number) {
    const int octave = number / 7, step = number % 7;
    return {12 * octave + kWhiteInOctave[step], 6 * number};
}

Key blackKey(int number) {
    // Black key 6 is octave 1, step 1: index 15, x 50 past kBlackRowLeft.
    const int octave = number / 5, step = number % 5;
    return {12 * octave + kBlackInOctave[step], kBlackRowLeft + kOctavePixels * octave + kBlackOffset[step]};
}

// The half rounds to the nearest key; a value of 1 lands past the last key and gives -1.
int originKey(float originValue) { return keyAt(float(kKeys) * originValue + 0.5f); }

int constantKey(float constantValue, float constantOn) {
    if (constantOn == 0.0f) return -1;
    return keyAt(128.0f * constantValue);
}

} // namespace keyboard
