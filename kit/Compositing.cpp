/*
 * Turns premultiplied pixels back into straight alpha, singly or as a new image of the same size.
 */
#include "kit/Compositing.h"

namespace compositing {

CColor unpremultiply(const uint8_t* p) {
    const uint32_t a = p[3];
    if (a == 0) return {0, 0, 0, 0};
    if (a == 255) return {p[0], p[1], p[2], 255};
    auto un = [a](uint32_t c) {
        // Adding a / 2 rounds to nearest: c = 64 with a = 128 gives (16320 + 64) / 128 = 128. A
        // colour larger than its alpha would exceed 255 and is capped.
        uint32_t v = (c * 255u + a / 2) / a;
        return static_cast<uint8_t>(v > 255u ? 255u : v);
    };
    return {un(p[0]), un(p[1]), un(p[2]), static_cast<uint8_t>(a)};
}

PixelImage toStraightAlpha(const PixelImage& premultiplied) {
    PixelImage out(premultiplied.width(), premultiplied.height());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) out.set(x, y, unpremultiply(premultiplied.pixel(x, y)));
    return out;
}

} // namespace compositing
