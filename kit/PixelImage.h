#pragma once
// A 32-bit RGBA pixel image, rows top to bottom, 4 bytes per pixel in the
// order red, green, blue, alpha. Whether the colour is premultiplied by alpha
// is the owner's convention: bitmaps hold straight alpha (as decoded from
// PNG), the frame's drawing surface holds premultiplied alpha. Allocation
// happens only when the image is created or resized.
#include <cstdint>
#include <vector>

#include "kit/CColor.h"
#include "kit/CRect.h"

class PixelImage {
public:
    PixelImage() = default;
    PixelImage(int width, int height) { resize(width, height); }

    void resize(int width, int height);
    void fill(CColor c);

    int width() const { return w; }
    int height() const { return h; }
    CRect bounds() const { return {0, 0, w, h}; }
    bool empty() const { return w == 0 || h == 0; }

    uint8_t* pixel(int x, int y) { return data.data() + (static_cast<size_t>(y) * w + x) * 4; }
    const uint8_t* pixel(int x, int y) const { return data.data() + (static_cast<size_t>(y) * w + x) * 4; }
    CColor at(int x, int y) const {
        const uint8_t* p = pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    void set(int x, int y, CColor c) {
        uint8_t* p = pixel(x, y);
        p[0] = c.red; p[1] = c.green; p[2] = c.blue; p[3] = c.alpha;
    }
    uint8_t* bytes() { return data.data(); }
    const uint8_t* bytes() const { return data.data(); }

private:
    int w = 0;
    int h = 0;
    std::vector<uint8_t> data;
};
