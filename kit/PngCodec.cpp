/*
 * Converts between PNG bytes and RGBA images through libpng's simplified interface. decode() reads
 * the header, checks the dimensions and only then allocates and reads the pixels, and it hands the
 * picture to the caller once the read has succeeded. writeFile() builds on encode(), so an
 * existing file is not truncated when encoding fails.
 */
#include "kit/PngCodec.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace png {

bool decode(const uint8_t* bytes, size_t size, PixelImage& out) {
    out.resize(0, 0);
    if (bytes == nullptr || size == 0) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) return false;
    image.format = PNG_FORMAT_RGBA;
    // Refuse sizes whose byte count would not fit comfortably (corrupt headers).
    const uint64_t total = uint64_t(image.width) * image.height * 4;
    if (image.width == 0 || image.height == 0 || image.width > 65535 || image.height > 65535 ||
        total > uint64_t(std::numeric_limits<int32_t>::max())) {
        // A successful begin leaves libpng holding read state, which has to be released when the
        // read is abandoned.
        png_image_free(&image);
        return false;
    }
    PixelImage decoded(int(image.width), int(image.height));
    if (!png_image_finish_read(&image, nullptr, decoded.bytes(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out = std::move(decoded);
    return true;
}

bool encode(const PixelImage& straight, std::vector<uint8_t>& out) {
    out.clear();
    if (straight.empty()) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(straight.width());
    image.height = png_uint_32(straight.height());
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer libpng only reports the number of bytes needed in size; the second call
    // does the writing.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, straight.bytes(), 0, nullptr)) return false;
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, straight.bytes(), 0, nullptr)) {
        out.clear();
        return false;
    }
    // The second call sets size to the bytes written, so the vector is trimmed to match.
    out.resize(size);
    return true;
}

bool writeFile(const PixelImage& straight, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!encode(straight, bytes)) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs first so that the file is closed even after a short write. Its result counts
    // too, since buffered bytes may fail to reach the disk only at this point.
    return std::fclose(f) == 0 && ok;
}

} // namespace png
