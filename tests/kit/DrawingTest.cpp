// Compositing, clipping and text of the kit's software drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/CBitmap.h"
#include "kit/CDrawContext.h"
#include "kit/Compositing.h"
#include "kit/FontEngine.h"
#include "kit/PngCodec.h"
#include "tests/kit/KitTestSupport.h"

namespace {

// The rule written out in long double, independent of the integer code.
CColor oracle(CColor src, CColor dst, int opacity) {
    // Coverage is the product of alpha and opacity as a fraction from 0 to 1, kept unrounded.
    // Alpha 200 at opacity 150 gives about 0.4614, so white over black comes to 117.65 and rounds
    // to 118 once, at the very end.
    const long double a = src.alpha / 255.0L * opacity / 255.0L;
    // The source is straight colour and gets multiplied by the coverage here; the destination is
    // already premultiplied, so it is only scaled by what the source leaves uncovered. Multiplying
    // it by its own alpha again would darken it.
    auto mix = [a](int s, int d) { return uint8_t(std::lround(double(s * a + d * (1 - a)))); };
    // Alpha goes through the same mix with 255 as the source value. Coverage 128/255 over an empty
    // surface therefore gives alpha 128, equal to the colour channels of a white source, which is
    // what premultiplied storage requires.
    return {mix(src.red, dst.red), mix(src.green, dst.green), mix(src.blue, dst.blue), mix(255, dst.alpha)};
}

enum class Op { Draw, Transparent, AlphaBlend };

// The opacity counts only for AlphaBlend cases; the other two operations take no opacity, and
// their rows carry 255 as a filler.
struct BlendCase {
    const char* what;
    Op op;
    int opacity;
    CColor src;
    CColor dst;   // premultiplied destination
    CColor want;  // exact expectation
};

class BlendTable : public ::testing::TestWithParam<BlendCase> {};

// Each case is judged twice: against the value written in the table, then against the
// floating-point rule. A wrong table entry and a wrong blend therefore show up as different
// failures.
TEST_P(BlendTable, OnePixel) {
    const BlendCase& c = GetParam();
    PixelImage surface(1, 1);
    surface.set(0, 0, c.dst);
    CDrawContext context(surface);
    CBitmap* bitmap = makeBitmap(1, 1, {c.src});
    const CRect r(0, 0, 1, 1);
    switch (c.op) {
    case Op::Draw: bitmap->draw(&context, r); break;
    case Op::Transparent: bitmap->drawTransparent(&context, r); break;
    case Op::AlphaBlend: bitmap->drawAlphaBlend(&context, r, {}, uint8_t(c.opacity)); break;
    }
    // The bitmap came from new with one reference, so this releases it. It comes before the
    // checks, which need only the surface.
    bitmap->forget();
    EXPECT_EQ(surface.at(0, 0), c.want) << c.what << ": got " << describe(surface.at(0, 0)) << ", want "
                                        << describe(c.want);
    // A key-coloured pixel drawn with Transparent is skipped whatever its alpha, while the oracle
    // would paint it as opaque magenta. That one combination has to be left out of the comparison.
    if (c.op != Op::Transparent || c.src != kMagentaCColor) {
        EXPECT_EQ(surface.at(0, 0), oracle(c.src, c.dst, c.op == Op::AlphaBlend ? c.opacity : 255)) << c.what;
    }
}

constexpr CColor kBlueOpaque{0, 0, 255, 255};
constexpr CColor kGreyOpaque{10, 20, 30, 255};

// The last row works through all the terms: coverage is 125/255 * 128/255, about 0.246. Colour
// becomes 255 * 0.246 + 40 * 0.754 = 92.9, so 93, and alpha becomes 62.7 + 80 * 0.754 = 123.06, so
// 123.
INSTANTIATE_TEST_SUITE_P(
    Compositing, BlendTable,
    ::testing::Values(
        BlendCase{"opaque source copies exactly", Op::Draw, 255, {200, 100, 50, 255}, kGreyOpaque, {200, 100, 50, 255}},
        BlendCase{"transparent source leaves destination", Op::Draw, 255, {200, 100, 50, 0}, kGreyOpaque, kGreyOpaque},
        BlendCase{"half alpha red over blue", Op::Draw, 255, {255, 0, 0, 128}, kBlueOpaque, {128, 0, 127, 255}},
        BlendCase{"alpha 1 barely shows", Op::Draw, 255, {255, 255, 255, 1}, {0, 0, 0, 255}, {1, 1, 1, 255}},
        BlendCase{"over a transparent surface stays premultiplied", Op::Draw, 255, {255, 255, 255, 128},
                  {0, 0, 0, 0}, {128, 128, 128, 128}},
        BlendCase{"key colour is left out", Op::Transparent, 255, kMagentaCColor, kGreyOpaque, kGreyOpaque},
        BlendCase{"other colours draw as draw does", Op::Transparent, 255, {255, 0, 254, 255}, kGreyOpaque,
                  {255, 0, 254, 255}},
        BlendCase{"opacity 0 draws nothing", Op::AlphaBlend, 0, {255, 255, 255, 255}, kGreyOpaque, kGreyOpaque},
        BlendCase{"opacity 1", Op::AlphaBlend, 1, {255, 255, 255, 255}, {0, 0, 0, 255}, {1, 1, 1, 255}},
        BlendCase{"opacity 64", Op::AlphaBlend, 64, {255, 255, 255, 255}, {0, 0, 0, 255}, {64, 64, 64, 255}},
        BlendCase{"opacity 128 of an opaque pixel", Op::AlphaBlend, 128, {200, 100, 0, 255}, kBlueOpaque,
                  {100, 50, 127, 255}},
        BlendCase{"opacity 150 times alpha 200, single rounding", Op::AlphaBlend, 150, {255, 255, 255, 200},
                  {0, 0, 0, 255}, {118, 118, 118, 255}},
        BlendCase{"opacity 255 is the plain rule", Op::AlphaBlend, 255, {255, 0, 0, 128}, kBlueOpaque,
                  {128, 0, 127, 255}},
        BlendCase{"opacity 125 glow over a half-covered surface", Op::AlphaBlend, 125, {255, 255, 255, 128},
                  {40, 40, 40, 80}, {93, 93, 93, 123}}));

// The destination is a valid premultiplied pixel, with no channel above its alpha of 200. Keep
// that true when changing the numbers, since the rule assumes it.
TEST(Compositing, EveryAlphaAndOpacityMatchesTheOracle) {
    // All 256 x 256 combinations on one source colour over one destination.
    const CColor src{201, 77, 13, 0}, dst{90, 30, 160, 200};
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int opacity = 0; opacity < 256; ++opacity) {
            // blendOver writes its result into d, so the destination has to be rebuilt for each
            // pair; otherwise the errors and colours of earlier pairs would pile up.
            uint8_t d[4] = {dst.red, dst.green, dst.blue, dst.alpha};
            const uint8_t s[4] = {src.red, src.green, src.blue, uint8_t(alpha)};
            compositing::blendOver(d, s, uint32_t(opacity));
            CColor s2 = src;
            s2.alpha = uint8_t(alpha);
            const CColor want = oracle(s2, dst, opacity);
            // ASSERT stops at the first mismatch, which keeps a broken blend from printing up to
            // 65536 failures.
            ASSERT_EQ((CColor{d[0], d[1], d[2], d[3]}), want) << "alpha " << alpha << " opacity " << opacity;
        }
}

// A 6 x 4 surface of grey, and a 4 x 2 bitmap of distinct opaque colours.
struct ClipFixture : ::testing::Test {
    PixelImage surface{6, 4};
    CBitmap* bitmap = nullptr;
    // The colour carries its own position: red is 10 + x and green is 20 + y, so source pixel (3,
    // 1) is {13, 21, 200}. Blue 200 marks a bitmap pixel, and the surface fill must never use it.
    static CColor colourAt(int x, int y) { return {uint8_t(10 + x), uint8_t(20 + y), 200, 255}; }
    void SetUp() override {
        surface.fill({1, 1, 1, 255});
        PixelImage image(4, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) image.set(x, y, colourAt(x, y));
        bitmap = new CBitmap(std::move(image));
    }
    // Drops the one reference taken by new in SetUp; the tests must not call forget on this bitmap
    // themselves.
    void TearDown() override { bitmap->forget(); }
    // Source coordinates drawn at each surface pixel, or (-1, -1) for untouched.
    std::vector<CPoint> sources() const {
        // The result is in reading order, so surface pixel (x, y) is at index y * 6 + x for the
        // 6-wide surface.
        std::vector<CPoint> out;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) {
                const CColor c = surface.at(x, y);
                // Reverses colourAt. This works only because the pixels are opaque and drawn at
                // full opacity; any blending would shift red and green and give false coordinates.
                out.push_back(c.blue == 200 ? CPoint{c.red - 10, c.green - 20} : CPoint{-1, -1});
            }
        return out;
    }
};

// The offset names the source pixel that lands on the top left corner of the rectangle. Surface
// pixel (4, 2) is two right and one down from corner (2, 1), so it shows source (1 + 2, 0 + 1) =
// (3, 1).
TEST_F(ClipFixture, SourceOffsetAndDestinationMeetAtTheCorner) {
    CDrawContext context(surface);
    bitmap->draw(&context, CRect(2, 1, 5, 3), CPoint(1, 0));
    const auto s = sources();
    EXPECT_EQ(s[1 * 6 + 2], (CPoint{1, 0}));
    EXPECT_EQ(s[2 * 6 + 4], (CPoint{3, 1}));
    EXPECT_EQ(s[1 * 6 + 1], (CPoint{-1, -1})) << "left of the rectangle";
    EXPECT_EQ(s[1 * 6 + 5], (CPoint{-1, -1})) << "right of the rectangle";
}

TEST_F(ClipFixture, DrawingStopsAtTheClipTheSurfaceAndTheSource) {
    // In the first case the rectangle covers x 2 to 4 and the clip starts at 3, leaving two
    // columns by two rows, and the first drawn source x is 1. With offset -1 the first column
    // would need source x -1 and stays untouched, so again four pixels remain.
    struct Case {
        const char* what;
        CRect clip, dest;
        CPoint offset;
        int drawnCount;
        CPoint firstSource; // of the first drawn pixel in reading order
    } cases[] = {
        {"clip cuts the left column", {3, 0, 6, 4}, {2, 1, 5, 3}, {0, 0}, 4, {1, 0}},
        {"destination hangs off the surface", {0, 0, 6, 4}, {4, 3, 8, 5}, {0, 0}, 2, {0, 0}},
        {"destination starts left of the surface", {0, 0, 6, 4}, {-2, 0, 2, 2}, {0, 0}, 4, {2, 0}},
        {"source region runs past the bitmap", {0, 0, 6, 4}, {0, 0, 4, 2}, {2, 1}, 2, {2, 1}},
        {"negative source offset", {0, 0, 6, 4}, {0, 0, 3, 2}, {-1, 0}, 4, {0, 0}},
        {"empty clip", {2, 2, 2, 2}, {0, 0, 4, 2}, {0, 0}, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        // Wipes what the previous case drew, which sources() would otherwise count again.
        surface.fill({1, 1, 1, 255});
        CDrawContext context(surface);
        context.setClipRect(c.clip);
        bitmap->draw(&context, c.dest, c.offset);
        int count = 0;
        CPoint first{-1, -1};
        for (const CPoint& p : sources())
            if (p.x >= 0) {
                if (count++ == 0) first = p;
            }
        EXPECT_EQ(count, c.drawnCount) << c.what;
        // With nothing drawn, first stays at (-1, -1) and the table's {0, 0} has no meaning, so it
        // is not compared.
        if (c.drawnCount > 0) {
            EXPECT_EQ(first, c.firstSource) << c.what;
        }
    }
}

TEST(Bitmap, DecodesPngBytesAndIgnoresGarbage) {
    PixelImage image(3, 2);
    image.set(0, 0, {1, 2, 3, 4});
    image.set(2, 1, {250, 128, 0, 255});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(png::encode(image, bytes));
    CBitmap* bitmap = new CBitmap(bytes.data(), bytes.size());
    ASSERT_TRUE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 3);
    EXPECT_EQ(bitmap->getHeight(), 2);
    EXPECT_EQ(bitmap->getPixels().at(0, 0), (CColor{1, 2, 3, 4})) << "straight alpha survives decoding";
    EXPECT_EQ(bitmap->getPixels().at(2, 1), (CColor{250, 128, 0, 255}));
    bitmap->forget();

    // The first half still starts with a proper PNG signature, so the decoder has to notice the
    // missing data further in.
    bytes.resize(bytes.size() / 2); // truncated file
    CBitmap* truncated = new CBitmap(bytes.data(), bytes.size());
    EXPECT_FALSE(truncated->isLoaded());
    PixelImage surface(2, 2);
    CDrawContext context(surface);
    truncated->draw(&context, CRect(0, 0, 2, 2)); // draws nothing, does not crash
    truncated->forget();
    // Starts like a PNG but has only six bytes, fewer than the eight of the signature, and the
    // last two are wrong as well.
    const uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 0};
    CBitmap* garbage = new CBitmap(junk, sizeof junk);
    EXPECT_FALSE(garbage->isLoaded());
    garbage->forget();
}

TEST(Bitmap, ReferenceCountingKeepsItUntilTheLastForget) {
    CBitmap* bitmap = makeSolidBitmap(1, 1, kWhiteCColor);
    // A new bitmap starts with one reference, so remember makes two and it takes two forgets to
    // delete it.
    bitmap->remember();
    EXPECT_EQ(bitmap->getNbReference(), 2);
    bitmap->forget();
    EXPECT_EQ(bitmap->getNbReference(), 1);
    bitmap->forget(); // deleted here; the sanitizer builds check it
}

// Text: the embedded faces make the pixels the same on every machine.
struct TextFixture : ::testing::Test {
    // The switch belongs to the font engine, not to the fixture, so it outlasts a test. TearDown
    // turns system fonts on again for the tests that follow.
    void SetUp() override { fonts::setSystemFontsEnabled(false); }
    void TearDown() override { fonts::setSystemFontsEnabled(true); }
    // Bounding box of the drawn ink.
    static CRect ink(const PixelImage& image) {
        // Starts empty, and unite has to ignore an empty box. If it counted the origin, left would
        // come out as 0 and the bounds checks below would fail.
        CRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.at(x, y).red > 0) box.unite({x, y, x + 1, y + 1});
        return box;
    }
};

TEST_F(TextFixture, MissingFacesFallBackToTheEmbeddedDejaVu) {
    EXPECT_EQ(fonts::faceSource(CFontDesc("Verdana", 18)), "embedded:DejaVuSans");
    EXPECT_EQ(fonts::faceSource(CFontDesc("Arial", 9, kBoldFace)), "embedded:DejaVuSansBold");
    EXPECT_EQ(fonts::faceSource(CFontDesc("No Such Face", 9)), "embedded:DejaVuSans");
    // Even with system fonts allowed, a face that does not exist has to end at the embedded one.
    fonts::setSystemFontsEnabled(true);
    EXPECT_EQ(fonts::faceSource(CFontDesc("No Such Face", 9)), "embedded:DejaVuSans");
}

TEST_F(TextFixture, AlignmentPlacesTheInkInTheBox) {
    CFontDesc font("Verdana", 18);
    // The middle of this box is (60, 20). The checks below allow 3 pixels vertically, 2
    // horizontally for centred text and 3 at the edges, because glyphs have side bearings and
    // uneven heights.
    const CRect box(10, 5, 110, 35);
    struct Case { CHoriTxtAlign align; const char* what; } cases[] = {
        {kLeftText, "left"}, {kCenterText, "centre"}, {kRightText, "right"}};
    for (const Case& c : cases) {
        // A fresh surface for each alignment, or the ink box would span the text of the earlier
        // ones too.
        PixelImage surface(120, 40);
        surface.fill(kBlackCColor);
        CDrawContext context(surface);
        context.setFont(&font);
        context.setFontColor({255, 0, 0, 255});
        context.drawString("C4#", box, false, c.align);
        const CRect r = ink(surface);
        ASSERT_FALSE(r.isEmpty()) << c.what;
        EXPECT_GE(r.left, box.left) << c.what;
        EXPECT_LE(r.right, box.right) << c.what;
        const int middle = (r.top + r.bottom) / 2;
        EXPECT_NEAR(middle, (box.top + box.bottom) / 2, 3) << c.what << ": vertically centred";
        if (c.align == kLeftText) {
            EXPECT_LE(r.left, box.left + 3);
        } else if (c.align == kRightText) {
            EXPECT_GE(r.right, box.right - 3);
        } else {
            EXPECT_NEAR((r.left + r.right) / 2, (box.left + box.right) / 2, 2);
        }
    }
}

TEST_F(TextFixture, TextKeepsItsColourAlphaAndTheClip) {
    CFontDesc font("Arial", 9, kBoldFace);
    PixelImage surface(60, 20);
    surface.fill(kBlackCColor);
    CDrawContext context(surface);
    context.setFont(&font);
    context.setFontColor({164, 174, 184, 100});
    context.setClipRect({0, 0, 30, 20});
    context.drawString("version: 4.10", CRect(0, 0, 60, 20));
    int maxRed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            maxRed = std::max(maxRed, int(surface.at(x, y).red));
            if (x >= 30) {
                ASSERT_EQ(surface.at(x, y), kBlackCColor) << "outside the clip at " << x << "," << y;
            }
        }
    EXPECT_GT(maxRed, 0);
    // Over black, a fully covered pixel reaches 164 * 100 / 255 = 64.3. Adding 127 before the
    // integer division rounds to nearest, so the limit is 64; antialiased edges stay below it.
    EXPECT_LE(maxRed, (164 * 100 + 127) / 255) << "alpha 100 limits the strongest pixel";
}

} // namespace
