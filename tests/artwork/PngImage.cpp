/*
 * Decodes a PNG through libpng's simplified API into RGBA pixels, reading the stored bit depth and
 * colour type from the raw header first because the decoder converts to one format. Width and
 * height are assigned only once decoding has succeeded.
 */
#include "tests/artwork/PngImage.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <memory>

// Needs top + count within the height: at width 267, rows(252, 252) copies pixels 67284 up to
// 134568.
PngImage PngImage::rows(int top, int count) const {
    PngImage out;
    out.width = width;
    out.height = count;
    out.bitDepth = bitDepth;
    out.colourType = colourType;
    out.pixels.assign(pixels.begin() + static_cast<ptrdiff_t>(top) * width,
                      pixels.begin() + static_cast<ptrdiff_t>(top + count) * width);
    return out;
}

namespace {
// Bit depth and colour type exactly as the file stores them: bytes 24 and 25 of a PNG (the IHDR
// chunk follows the 8-byte signature).
bool readStoredFormat(FILE* file, PngImage& image) {
    std::array<unsigned char, 26> head{};
    if (std::fread(head.data(), 1, head.size(), file) != head.size() || png_sig_cmp(head.data(), 0, 8) != 0)
        return false;
    image.bitDepth = head[24];
    image.colourType = head[25];
    // Rewinds because libpng must read the signature again from the start.
    return std::fseek(file, 0, SEEK_SET) == 0;
}
}  // namespace

PngImage loadPng(const std::string& path, std::string& error) {
    PngImage image;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = "cannot open " + path;
        return image;
    }
    if (!readStoredFormat(file.get(), image)) {
        error = path + ": not a PNG file";
        return image;
    }
    png_image decoder{};
    decoder.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&decoder, file.get())) {
        error = path + ": " + decoder.message;
        return image;
    }
    decoder.format = PNG_FORMAT_RGBA;
    image.pixels.resize(static_cast<size_t>(decoder.width) * decoder.height);
    // A row stride of 0 means tightly packed rows, matching the indexing in rows().
    if (!png_image_finish_read(&decoder, nullptr, image.pixels.data(), 0, nullptr)) {
        error = path + ": " + decoder.message;
        return image;
    }
    image.width = static_cast<int>(decoder.width);
    image.height = static_cast<int>(decoder.height);
    return image;
}

// Treats dst as opaque, so the result's alpha is 255.
Rgba over(const Rgba& src, const Rgba& dst) {
    auto mix = [&](uint8_t s, uint8_t d) {
        // Adding 127 rounds to nearest: s 200 at alpha 10 over 0 gives 2127 / 255 = 8, not 7.
        return static_cast<uint8_t>((s * src.a + d * (255 - src.a) + 127) / 255);
    };
    return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), 255};
}
