// FreeType: a TrueType font loads from a file and from memory, and glyphs are
// rendered as anti-aliased coverage bitmaps with sensible metrics.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Renders a few glyphs at 32 pixels through the linked FreeType and checks versions, metrics,
// pixels and the refusal of a non-font. The fixture opens a library and a face from the font file
// before a test and releases both after it. A load writes its result into the face's one glyph
// slot and replaces what was there, so tests copy advances by value and pixels through coverage
// before they load the next character into the same face.
constexpr FT_UInt kPixelSize = 32;

class Freetype : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs with whatever was opened
    // so far.
    void SetUp() override {
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        ASSERT_EQ(FT_New_Face(library, SONDREL_TEST_FONT, 0, &face), 0) << "cannot open " << SONDREL_TEST_FONT;
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, kPixelSize), 0);
    }
    void TearDown() override {
        // The face goes first, because closing the library also destroys the faces still open in
        // it.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

std::vector<unsigned char> readFile(const char* path) {
    std::vector<unsigned char> bytes;
    // A file that cannot be opened gives an empty result, which the caller has to check.
    if (FILE* f = std::fopen(path, "rb")) {
        unsigned char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return bytes;
}

// The glyph's coverage rows, without the pitch padding.
std::vector<unsigned char> coverage(const FT_Bitmap& bitmap) {
    std::vector<unsigned char> out;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        // The cast keeps the product signed: unsigned y times a negative pitch would otherwise
        // become a huge offset.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        out.insert(out.end(), row, row + bitmap.width);
    }
    return out;
}

} // namespace

TEST_F(Freetype, HeadersMatchTheLinkedLibraryAndTheFontIsRecognised) {
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    EXPECT_EQ(major, FREETYPE_MAJOR);
    EXPECT_EQ(minor, FREETYPE_MINOR);
    EXPECT_EQ(patch, FREETYPE_PATCH);

    EXPECT_STREQ(face->family_name, "DejaVu Sans");
    EXPECT_TRUE(FT_IS_SCALABLE(face));
    EXPECT_GT(face->num_glyphs, 1000);
}

TEST_F(Freetype, GlyphsRenderWithInkAndMetrics) {
    struct Case {
        char ch;
        bool hasInk;
        bool descends; // reaches below the baseline
    };
    const Case cases[] = {{'A', true, false}, {'g', true, true}, {'.', true, false}, {' ', false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("glyph '") + c.ch + "'");
        // Index 0 is the font's missing-glyph shape, which could pass the ink checks in place of
        // the real letter.
        ASSERT_NE(FT_Get_Char_Index(face, static_cast<FT_ULong>(c.ch)), 0u);
        ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(c.ch), FT_LOAD_RENDER), 0);
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        EXPECT_GT(slot->advance.x, 0);
        // Advances are in 1/64 pixel, so the limit is 32 * 64 = 2048, one full em.
        EXPECT_LT(slot->advance.x, static_cast<FT_Pos>(kPixelSize) * 64);
        if (!c.hasInk) {
            const std::vector<unsigned char> pixels = coverage(bitmap);
            // all_of is true for an empty range, so a bitmap of no pixels passes too.
            EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](unsigned char v) { return v == 0; }));
            continue;
        }
        ASSERT_EQ(bitmap.pixel_mode, FT_PIXEL_MODE_GRAY);
        ASSERT_GT(bitmap.width, 0u);
        ASSERT_GT(bitmap.rows, 0u);
        EXPECT_LE(bitmap.rows, kPixelSize + 2);
        // bitmap_top counts rows from the baseline up to the top edge; with top 18 and 25 rows, 18
        // < 25 and 7 rows hang below.
        EXPECT_EQ(slot->bitmap_top < static_cast<FT_Int>(bitmap.rows), c.descends)
            << "top " << slot->bitmap_top << ", rows " << bitmap.rows;

        // Anti-aliased: full coverage inside the strokes, partial coverage on edges.
        const std::vector<unsigned char> pixels = coverage(bitmap);
        EXPECT_EQ(*std::max_element(pixels.begin(), pixels.end()), 255);
        EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](unsigned char v) { return v > 0 && v < 255; }));
    }
}

TEST_F(Freetype, AdvancesFollowTheLetterShapes) {
    ASSERT_EQ(FT_Load_Char(face, 'W', FT_LOAD_DEFAULT), 0);
    const FT_Pos wide = face->glyph->advance.x;
    ASSERT_EQ(FT_Load_Char(face, 'i', FT_LOAD_DEFAULT), 0);
    const FT_Pos narrow = face->glyph->advance.x;
    EXPECT_GT(wide, 2 * narrow);
}

TEST_F(Freetype, FontInMemoryRendersLikeTheFile) {
    // An embedded font is opened from memory; it must give the same pixels.
    const std::vector<unsigned char> bytes = readFile(SONDREL_TEST_FONT);
    ASSERT_FALSE(bytes.empty()) << "cannot read " << SONDREL_TEST_FONT;
    FT_Face memoryFace = nullptr;
    // FreeType makes no copy and reads from bytes for as long as the face lives.
    ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &memoryFace), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(memoryFace, 0, kPixelSize), 0);

    ASSERT_EQ(FT_Load_Char(face, 'S', FT_LOAD_RENDER), 0);
    const std::vector<unsigned char> fromFile = coverage(face->glyph->bitmap);
    ASSERT_EQ(FT_Load_Char(memoryFace, 'S', FT_LOAD_RENDER), 0);
    const std::vector<unsigned char> fromMemory = coverage(memoryFace->glyph->bitmap);
    // coverage drops the row length, so equal bytes alone would not prove an equal shape.
    EXPECT_EQ(memoryFace->glyph->bitmap.width, face->glyph->bitmap.width);
    EXPECT_EQ(fromMemory, fromFile);
    FT_Done_Face(memoryFace);
}

TEST_F(Freetype, GarbageIsRejectedAsAFont) {
    const unsigned char garbage[64] = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    FT_Face bad = nullptr;
    EXPECT_NE(FT_New_Memory_Face(library, garbage, sizeof garbage, 0, &bad), 0);
    EXPECT_EQ(bad, nullptr);
}
