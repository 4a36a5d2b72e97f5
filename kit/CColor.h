#pragma once
// An 8-bit colour with straight (not premultiplied) alpha; alpha 255 is opaque.
#include <cstdint>

struct CColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;
    friend constexpr bool operator==(const CColor&, const CColor&) = default;
};

constexpr CColor kBlackCColor{0, 0, 0, 255};
constexpr CColor kWhiteCColor{255, 255, 255, 255};
constexpr CColor kTransparentCColor{0, 0, 0, 0};
// The key colour drawTransparent leaves out by default.
constexpr CColor kMagentaCColor{255, 0, 255, 255};
