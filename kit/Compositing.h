#pragma once
// The kit's one compositing rule ("source over"), exact to the nearest 8-bit
// step with a single rounding:
//
//   source pixel s: straight alpha (colour not multiplied by alpha), as in PNG;
//   destination d:  premultiplied alpha (the frame's drawing surface);
//   opacity o:      0..255, an extra factor on the source alpha;
//   A = s.alpha * o                            (0 .. 65025)
//   d.c' = round((s.c * A + d.c * (65025 - A)) / 65025)  for red, green, blue
//   d.a' = round((255 * A + d.a * (65025 - A)) / 65025)
//
// A fully opaque source at opacity 255 therefore copies its colour exactly,
// and a fully transparent one leaves the destination untouched. On an opaque
// destination premultiplied and straight colours coincide. 65025 is odd, so
// the rounding never meets a tie.
#include <cstdint>

#include "kit/CColor.h"
#include "kit/PixelImage.h"

namespace compositing {

inline uint8_t roundDiv65025(uint32_t x) { return static_cast<uint8_t>((x + 32512u) / 65025u); }

inline void blendOver(uint8_t* d, const uint8_t* s, uint32_t opacity) {
    const uint32_t a = static_cast<uint32_t>(s[3]) * opacity;
    if (a == 0) return;
    if (a == 65025u) {
        d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255;
        return;
    }
    const uint32_t inv = 65025u - a;
    d[0] = roundDiv65025(s[0] * a + d[0] * inv);
    d[1] = roundDiv65025(s[1] * a + d[1] * inv);
    d[2] = roundDiv65025(s[2] * a + d[2] * inv);
    d[3] = roundDiv65025(255u * a + d[3] * inv);
}

// Premultiplied back to straight alpha (for writing PNG files), rounded.
CColor unpremultiply(const uint8_t* premultiplied);

// A straight-alpha copy of a premultiplied image.
PixelImage toStraightAlpha(const PixelImage& premultiplied);

} // namespace compositing
