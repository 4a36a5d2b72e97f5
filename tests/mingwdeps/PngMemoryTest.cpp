// libpng and zlib: headers and library agree, images survive an in-memory round
// trip, deflate really compresses, and damaged data is reported as an error.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Encodes pixels to a PNG in memory, decodes it again and compares, using libpng's simplified
// png_image interface on both sides. encode records a test failure itself and returns an empty
// vector when libpng refuses; decode hands a failure back in its result, because the damaged-data
// test expects one. Random pixels come from a fixed seed, so a failing run can be repeated.
constexpr std::uint32_t kSeed = 20261218;

std::vector<std::uint8_t> encode(png_uint_32 width, png_uint_32 height, png_uint_32 format,
                                 const std::vector<std::uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    // First call measures, second call writes.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
        ADD_FAILURE() << "measuring failed: " << image.message;
        return {};
    }
    std::vector<std::uint8_t> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr)) {
        ADD_FAILURE() << "writing failed: " << image.message;
        return {};
    }
    // The second call sets size to the bytes it really wrote.
    png.resize(size);
    return png;
}

struct Decoded {
    bool ok = false;
    std::string message;
    png_uint_32 width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

Decoded decode(const std::vector<std::uint8_t>& png, png_uint_32 format) {
    Decoded out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        // begin_read has just set format to that of the file; it is replaced before
        // PNG_IMAGE_SIZE, which works out the buffer from format, width and height.
        image.format = format;
        out.pixels.resize(PNG_IMAGE_SIZE(image));
        out.ok = png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
    }
    out.message = image.message;
    out.width = image.width;
    out.height = image.height;
    // Releases what libpng may still hold after either path; with nothing held it does nothing.
    png_image_free(&image);
    return out;
}

std::vector<std::uint8_t> randomPixels(std::size_t count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> pixels(count);
    // The standard fixes mt19937's output, so one seed gives the same bytes with any compiler; a
    // distribution would not promise that.
    for (auto& p : pixels) p = static_cast<std::uint8_t>(rng() & 0xFF);
    return pixels;
}

} // namespace

TEST(Png, HeadersMatchTheLinkedLibraries) {
    // A header from one installation with a library from another compiles and
    // then misbehaves at run time.
    EXPECT_EQ(png_access_version_number(), static_cast<png_uint_32>(PNG_LIBPNG_VER));
    EXPECT_STREQ(zlibVersion(), ZLIB_VERSION);
}

TEST(Png, ImagesSurviveAnInMemoryRoundTrip) {
    struct Case {
        const char* name;
        png_uint_32 width, height, format;
    };
    const Case cases[] = {
        {"1x1 RGBA", 1, 1, PNG_FORMAT_RGBA},
        {"odd-sized RGBA", 37, 11, PNG_FORMAT_RGBA},
        {"RGB", 16, 9, PNG_FORMAT_RGB},
        {"gray", 23, 5, PNG_FORMAT_GRAY},
        {"gray with alpha", 8, 8, PNG_FORMAT_GA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(kSeed));
        // The format gives the bytes per pixel: 37 x 11 RGBA is 4 * 37 * 11 = 1628 bytes, 23 x 5
        // gray is 115.
        const std::vector<std::uint8_t> pixels =
            randomPixels(PNG_IMAGE_PIXEL_SIZE(c.format) * c.width * c.height, kSeed);
        const std::vector<std::uint8_t> png = encode(c.width, c.height, c.format, pixels);
        // Stops here if encode failed, before the signature check reads 8 bytes.
        ASSERT_GE(png.size(), 8u);
        EXPECT_EQ(png_sig_cmp(png.data(), 0, 8), 0) << "no PNG signature";

        const Decoded back = decode(png, c.format);
        ASSERT_TRUE(back.ok) << back.message;
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        ASSERT_EQ(back.pixels.size(), pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(back.pixels[i], pixels[i]) << "byte " << i;
    }
}

TEST(Png, FlatImageIsDeflated) {
    // A store-only or broken zlib still round-trips; only the size shows it.
    constexpr png_uint_32 side = 256;
    const std::vector<std::uint8_t> pixels(4 * side * side, 0x5A);
    const std::vector<std::uint8_t> png = encode(side, side, PNG_FORMAT_RGBA, pixels);
    // 262144 bytes of pixels give a limit of 5242 bytes for the PNG.
    EXPECT_LT(png.size(), pixels.size() / 50);
    const Decoded back = decode(png, PNG_FORMAT_RGBA);
    ASSERT_TRUE(back.ok) << back.message;
    EXPECT_EQ(back.pixels, pixels);
}

TEST(Png, DamagedDataIsReportedNotDecoded) {
    // libpng reports errors by longjmp; in a static Windows build that has to
    // unwind cleanly back to the caller.
    const std::vector<std::uint8_t> pixels = randomPixels(4 * 32 * 32, kSeed);
    // Random pixels hardly compress, so 4096 bytes of them stay near that length and the middle of
    // the file lies in the image data.
    const std::vector<std::uint8_t> good = encode(32, 32, PNG_FORMAT_RGBA, pixels);
    ASSERT_GT(good.size(), 100u);

    // The first half keeps the header, so begin_read can succeed and the missing data shows in
    // finish_read.
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<std::uint8_t> badCrc = good;
    badCrc[good.size() / 2] ^= 0x40; // inside the image data: its chunk CRC no longer matches
    std::vector<std::uint8_t> notPng = good;
    // Byte 1 is the P of the signature, so decode fails at begin_read and never sizes its buffer.
    notPng[1] = 'X';

    const std::pair<const char*, const std::vector<std::uint8_t>*> cases[] = {
        {"truncated", &truncated}, {"bad CRC", &badCrc}, {"bad signature", &notPng}};
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        const Decoded back = decode(*data, PNG_FORMAT_RGBA);
        EXPECT_FALSE(back.ok);
        EXPECT_FALSE(back.message.empty());
    }
}
