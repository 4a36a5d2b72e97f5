#pragma once
// A 5 x 7 pixel font for plot labels: digits, capital letters (lower case is
// drawn as capitals) and a few signs. Each glyph is seven rows, bit 4 = left.

#include <cstdint>

// Returns the seven rows of `c`, or nullptr when the font has no such glyph.
const uint8_t* tinyGlyph(char c);

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
