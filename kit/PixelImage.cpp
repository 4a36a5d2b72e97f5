/*
 * Sizes and fills the pixel buffer; a resize discards the old picture and zeroes the bytes, and
 * negative sizes count as zero.
 */
#include "kit/PixelImage.h"

#include <algorithm>

void PixelImage::resize(int width, int height) {
    w = std::max(0, width);
    h = std::max(0, height);
    data.assign(static_cast<size_t>(w) * h * 4, 0);
}

void PixelImage::fill(CColor c) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set(x, y, c);
}
