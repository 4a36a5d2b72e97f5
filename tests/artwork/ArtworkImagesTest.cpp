// Each artwork resource on its own: listed by the script, its size and frame layout, 8-bit RGBA, and
// where it must be opaque or transparent for the control that draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "tests/artwork/ArtworkResources.h"

namespace {

struct Expected {
    int number;
    int width, height;
    const char* role;
};

const Expected kResources[] = {
    {101, 656, 392, "skin, Range 12"},     {110, 656, 392, "skin, Range 6"},
    {111, 656, 392, "skin, Range 1"},      {112, 656, 392, "skin, Range 4"},
    {113, 656, 392, "skin, Range 3"},      {114, 656, 392, "skin, Range 2"},
    {117, 656, 392, "skin, Range 24"},     {102, 267, 24444, "pointer strip, 97 x 252"},
    {103, 168, 21504, "wheel strip, 128 x 168"}, {104, 35, 3395, "knob strip, 97 x 35"},
    {106, 209, 33, "digit strip"},         {107, 7, 38, "key highlight"},
    {108, 32, 32, "glow dot"},             {109, 175, 24, "keyboard"},
    {115, 40, 80, "two-state button"},     {119, 163, 14, "black keys"},
    {120, 81, 25, "key menu glyphs"},      {121, 7, 38, "key dot"},
    {123, 80, 36, "Constant-on button"},   {124, 36, 36, "lamp glow"},
    {126, 46, 59, "Lock button"},          {127, 47, 47, "Copy button"},
    {128, 65, 33, "MIDI-wheel button"},
};

const int kSkins[] = {101, 110, 111, 112, 113, 114, 117};

int luminance(const Rgba& p) { return (p.r * 3 + p.g * 6 + p.b) / 10; }

bool rowsTransparent(const PngImage& img, int top, int count) {
    for (int y = top; y < top + count; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.at(x, y).a != 0) return false;
    return true;
}

double meanDifference(const PngImage& a, const PngImage& b) {
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const Rgba &p = a.pixels[i], &q = b.pixels[i];
        sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) + std::abs(p.a - q.a);
    }
    return sum / static_cast<double>(a.pixels.size());
}

}  // namespace

TEST(ArtworkScript, NumbersExactlyTheEditorsResources) {
    const ResourceScript& script = resourceScript();
    EXPECT_EQ(script.error, "");
    std::set<int> listed, expected;
    for (const auto& [number, file] : script.files) listed.insert(number);
    for (const Expected& e : kResources) expected.insert(e.number);
    EXPECT_EQ(listed, expected);
}

TEST(ArtworkFormat, EachResourceHasItsSizeAndIsEightBitRgba) {
    for (const Expected& e : kResources) {
        SCOPED_TRACE(std::to_string(e.number) + " " + e.role);
        auto name = resourceScript().files.find(e.number);
        ASSERT_NE(name, resourceScript().files.end());
        std::string error;
        const PngImage img = loadPng(resourcePath(name->second), error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(img.width, e.width);
        EXPECT_EQ(img.height, e.height);
        EXPECT_EQ(img.bitDepth, 8);
        EXPECT_EQ(img.colourType, 6) << "stored colour type, 6 is RGBA";
    }
}

TEST(ArtworkAlpha, SkinsAreOpaqueEverywhere) {
    for (int png : kSkins) {
        const PngImage& skin = resource(png);
        ASSERT_EQ(skin.width, art::skinW) << png;
        const auto seeThrough = std::count_if(skin.pixels.begin(), skin.pixels.end(),
                                              [](const Rgba& p) { return p.a != 255; });
        EXPECT_EQ(seeThrough, 0) << "skin " << png;
    }
}

TEST(ArtworkAlpha, GlowDotIsWhiteWithAlphaFallingFromTheCentre) {
    const PngImage& dot = resource(108);
    ASSERT_EQ(dot.width, 32);
    std::set<int> alphas;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const Rgba& p = dot.at(x, y);
            alphas.insert(p.a);
            if (p.a > 0) { EXPECT_TRUE(p.r == 255 && p.g == 255 && p.b == 255) << x << "," << y; }
            if (x == 0 || y == 0 || x == 31 || y == 31) { EXPECT_EQ(p.a, 0) << "border " << x << "," << y; }
        }
    EXPECT_GT(alphas.size(), 40u) << "a soft glow, not a disc";
    EXPECT_GE(dot.at(15, 15).a, 220);
    // alpha falls along every ray from the centre
    for (int step = 0; step < 14; ++step) {
        EXPECT_GE(dot.at(16 + step, 16).a, dot.at(17 + step, 16).a);
        EXPECT_GE(dot.at(15, 15 - step).a, dot.at(15, 14 - step).a);
    }
}

// Sprite rows and columns that carry a mark; everything else in the 7 x 38 sprite is transparent.
struct SpriteBar {
    int firstRow, lastRow, firstCol, lastCol;
};

TEST(ArtworkAlpha, KeyboardSpritesAreTransparentOutsideTheirBars) {
    struct Case {
        int png;
        SpriteBar white, black;
        bool solidBar;   // highlight bars fill their rectangle; the dots are round
    };
    const Case cases[] = {
        {107, {1, 22, 1, 5}, {25, 36, 2, 4}, true},
        {121, {16, 20, 1, 5}, {30, 34, 1, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png);
        const PngImage& img = resource(c.png);
        ASSERT_EQ(img.width, 7);
        for (const SpriteBar& bar : {c.white, c.black}) {
            int inked = 0;
            for (int y = 0; y < 38; ++y)
                for (int x = 0; x < 7; ++x) {
                    const bool inside = y >= bar.firstRow && y <= bar.lastRow && x >= bar.firstCol && x <= bar.lastCol;
                    const bool ownHalf = (y < 24) == (bar.firstRow < 24);
                    if (!ownHalf) continue;
                    const Rgba& p = img.at(x, y);
                    if (!inside) { EXPECT_EQ(p.a, 0) << x << "," << y; }
                    if (inside && c.solidBar) {
                        EXPECT_GE(p.a, 200) << x << "," << y;
                        EXPECT_NEAR(p.r, 198, 3);
                        EXPECT_NEAR(p.g, 213, 3);
                        EXPECT_NEAR(p.b, 228, 3);
                    }
                    if (inside && p.a > 200) {
                        ++inked;
                        if (!c.solidBar) { EXPECT_GT(p.b, p.r + 40) << "blue dot at " << x << "," << y; }
                    }
                }
            EXPECT_GE(inked, c.solidBar ? 12 : 5);
        }
    }
}

TEST(ArtworkAlpha, KeyboardHasDarkJointsOnASixPixelPitch) {
    const PngImage& keys = resource(109);
    ASSERT_EQ(keys.width, 175);
    for (const Rgba& p : keys.pixels) ASSERT_EQ(p.a, 255);
    for (int i = 0; i < 29; ++i) {
        EXPECT_LT(luminance(keys.at(6 * i, 12)) + 60, luminance(keys.at(6 * i + 3, 12))) << "white key " << i;
        EXPECT_GT(luminance(keys.at(6 * i + 1, 12)), 150);
        EXPECT_GT(luminance(keys.at(6 * i + 5, 12)), 150);
    }
}

TEST(ArtworkAlpha, BlackKeyRowIsOpaqueOnlyOnItsKeys) {
    const PngImage& row = resource(119);
    ASSERT_EQ(row.width, 163);
    // cell left edges within the row: steps 8, 10, 7, 7, 10 from 0; a key's body is cell columns 1..5
    std::vector<bool> body(row.width, false);
    int d = 0;
    const int steps[] = {8, 10, 7, 7, 10};
    for (int j = 0; j < 20; ++j) {
        for (int c = 1; c <= 5; ++c)
            if (d + c < row.width) body[d + c] = true;
        for (int y = 0; y < 13; ++y) {
            EXPECT_EQ(row.at(d + 3, y).a, 255) << "key " << j << " row " << y;
            EXPECT_LT(luminance(row.at(d + 3, y)), 90);
        }
        d += steps[j % 5];
    }
    for (int x = 0; x < row.width; ++x) {
        if (body[x]) continue;
        for (int y = 0; y < row.height; ++y) { EXPECT_EQ(row.at(x, y).a, 0) << x << "," << y; }
    }
}

TEST(ArtworkGlyphs, DigitStripCellsHoldOneGlyphEachInsideTheirOverlap) {
    const PngImage& strip = resource(106);
    ASSERT_EQ(strip.width, 209);
    EXPECT_TRUE(rowsTransparent(strip, 32, 1)) << "glyphs are drawn 32 rows high";
    for (int y = 0; y < 33; ++y) EXPECT_EQ(strip.at(208, y).a, 0);
    int digitTop = -1, digitBottom = -1;
    for (int g = 0; g < 13; ++g) {
        SCOPED_TRACE("glyph " + std::to_string(g));
        int inked = 0, top = 99, bottom = -1;
        for (int y = 0; y < 32; ++y)
            for (int c = 0; c < 16; ++c) {
                const Rgba& p = strip.at(16 * g + c, y);
                if (p.a == 0) continue;
                // the range menu sets digits 14 px apart, the readout 15: keep 2 px clear each side
                EXPECT_TRUE(c >= 2 && c <= 13) << "ink at cell column " << c << " row " << y;
                if (p.a > 128) ++inked, top = std::min(top, y), bottom = std::max(bottom, y);
            }
        EXPECT_GT(inked, g == 12 ? 4 : 30);
        if (g < 10) {
            if (digitTop < 0) digitTop = top, digitBottom = bottom;
            EXPECT_NEAR(top, digitTop, 1) << "digits share one height";
            EXPECT_NEAR(bottom, digitBottom, 1);
            EXPECT_GE(bottom - top, 16) << "large enough to read at a glance";
        }
    }
}

TEST(ArtworkGlyphs, KeyMenuCellsAreWhereTheMenuReadsThem) {
    const PngImage& sheet = resource(120);
    ASSERT_EQ(sheet.width, 81);
    EXPECT_TRUE(rowsTransparent(sheet, 24, 1));
    for (int y = 0; y < 25; ++y) EXPECT_EQ(sheet.at(80, y).a, 0);
    for (int row : {0, 12}) {
        for (int cell = 0; cell < 8; ++cell) {
            SCOPED_TRACE("row " + std::to_string(row) + " cell " + std::to_string(cell));
            int inked = 0;
            for (int y = row; y < row + 12; ++y)
                for (int c = 0; c < 10; ++c) {
                    const Rgba& p = sheet.at(10 * cell + c, y);
                    if (p.a == 0) continue;
                    // the next glyph of a key name follows 6 px to the right
                    EXPECT_LT(c, 6) << "ink at cell column " << c;
                    if (p.a > 128) ++inked;
                }
            EXPECT_GT(inked, 6);
        }
    }
}

TEST(ArtworkButtons, StatesDifferAndUnusedRowsAreEmpty) {
    struct Case {
        int png, stateRows, unusedRows;
    };
    const Case cases[] = {{115, 40, 0}, {123, 18, 0}, {128, 16, 1}, {126, 29, 1}, {127, 23, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png);
        const PngImage& img = resource(c.png);
        ASSERT_EQ(img.height, 2 * c.stateRows + c.unusedRows);
        const PngImage off = img.rows(0, c.stateRows), on = img.rows(c.stateRows, c.stateRows);
        EXPECT_GT(meanDifference(off, on), 2.0) << "the two states must read differently";
        EXPECT_TRUE(rowsTransparent(img, 2 * c.stateRows, c.unusedRows));
        for (const PngImage* state : {&off, &on})
            EXPECT_EQ(state->at(state->width / 2, state->height / 2).a, 255) << "the plate covers its middle";
    }
}

TEST(ArtworkAlpha, LampGlowIsLitInTheMiddleAndClearAtTheCorners) {
    const PngImage& lamp = resource(124);
    ASSERT_EQ(lamp.width, 36);
    EXPECT_EQ(lamp.at(18, 18).a, 255);
    EXPECT_GT(luminance(lamp.at(18, 18)), 170);
    for (auto [x, y] : {std::pair{0, 0}, {35, 0}, {0, 35}, {35, 35}, {18, 0}, {0, 18}})
        EXPECT_EQ(lamp.at(x, y).a, 0) << x << "," << y;
}

// Alpha of a strip frame at a point given in polar form around the frame's centre.
int alphaAt(const PngImage& frame, double centre, double radius, double angle) {
    const int x = static_cast<int>(std::floor(centre + radius * std::cos(angle)));
    const int y = static_cast<int>(std::floor(centre + radius * std::sin(angle)));
    return frame.at(x, y).a;
}

TEST(ArtworkStrips, FramesAreOpaqueWhereTheyDrawAndClearWhereTheSkinShows) {
    struct Case {
        int png, frameH, frames;
        double centre, clearInside, opaqueFrom, opaqueTo, clearOutside;
    };
    // Pointer strip: clear over the scale face (numbers and ticks are the skin's), opaque on the
    // bezel ring. Wheel and knob: opaque body, clear corners.
    const Case cases[] = {
        {102, 252, 97, art::ringCentre, 100.0, 110.0, 130.0, 1e9},
        {103, 168, 128, 84.0, 0.0, 0.0, 78.0, 83.5},
        {104, 35, 97, 17.5, 0.0, 0.0, 10.5, 17.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png);
        const PngImage& strip = resource(c.png);
        ASSERT_EQ(strip.height, c.frameH * c.frames);
        for (int k = 0; k < c.frames; k += 7) {
            const PngImage frame = strip.rows(k * c.frameH, c.frameH);
            for (int deg = 0; deg < 360; deg += 5) {
                const double a = deg * M_PI / 180.0;
                const bool inScale = c.png != 102 || std::fmod(deg - 135.0 + 360.0, 360.0) <= 270.0;
                for (double r = 0.0; r < c.clearInside; r += 4.0) {
                    ASSERT_EQ(alphaAt(frame, c.centre, r, a), 0) << k << " r " << r;
                }
                for (double r = c.opaqueFrom; inScale && r <= c.opaqueTo; r += 2.0) {
                    ASSERT_EQ(alphaAt(frame, c.centre, r, a), 255) << k << " r " << r << " deg " << deg;
                }
            }
            if (c.clearOutside > 1e8) continue;
            for (auto [x, y] : {std::pair{0, 0}, {c.frameH - 1, 0}, {0, c.frameH - 1}, {c.frameH - 1, c.frameH - 1}}) {
                ASSERT_EQ(frame.at(x, y).a, 0) << "corner of frame " << k;
            }
        }
    }
}

TEST(ArtworkStrips, ConsecutiveFramesDiffer) {
    struct Case {
        int png, frameH, frames;
    };
    for (const Case& c : {Case{102, 252, 97}, Case{103, 168, 128}, Case{104, 35, 97}}) {
        const PngImage& strip = resource(c.png);
        ASSERT_EQ(strip.height, c.frameH * c.frames);
        for (int k = 0; k + 1 < c.frames; ++k)
            EXPECT_GT(meanDifference(strip.rows(k * c.frameH, c.frameH), strip.rows((k + 1) * c.frameH, c.frameH)), 0.05)
                << "strip " << c.png << " frames " << k << " and " << k + 1;
        if (c.png != 103) continue;
        // One full turn in 128 steps: the last frame is one step before the first, so those two
        // differ about as little as neighbours do.
        const double step = meanDifference(strip.rows(0, c.frameH), strip.rows(c.frameH, c.frameH));
        EXPECT_LT(meanDifference(strip.rows(127 * c.frameH, c.frameH), strip.rows(0, c.frameH)), 1.5 * step);
    }
}

TEST(ArtworkStrips, WheelDimpleTravelsClockwiseWithThePointer) {
    // The finger dimple is the wheel's one feature that is not repeated around it. Against the mean
    // of all frames it stands out; its centroid must sit at 135 + 360 j / 128 degrees in frame j, so
    // that frame 48 (no shift) has it at the top like pointer frame 48, and frame 96 at the lower
    // right like pointer frame 96. The overhead light brightens the cup's lower wall, which pulls the
    // centroid of the changed pixels up to 7 degrees off the cup's centre depending on where it is;
    // 8 degrees still catches a wrong start, direction or step size (they drift by tens of degrees).
    const PngImage& strip = resource(103);
    const int n = art::wheelSize;
    ASSERT_EQ(strip.height, n * art::wheelFrames);
    std::vector<double> mean(static_cast<size_t>(n) * n, 0.0);
    for (int j = 0; j < art::wheelFrames; ++j)
        for (int i = 0; i < n * n; ++i) mean[i] += luminance(strip.pixels[static_cast<size_t>(j) * n * n + i]) / 128.0;
    for (int j = 0; j < art::wheelFrames; j += 3) {
        double sx = 0, sy = 0;
        int count = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0, r = std::hypot(dx, dy);
                if (r < 38.0 || r > 56.0) continue;   // inside the index marks and the knurled rim
                if (std::abs(luminance(strip.at(x, j * n + y)) - mean[y * n + x]) > 25.0) sx += dx, sy += dy, ++count;
            }
        ASSERT_GT(count, 20) << "frame " << j;
        const double expected = (135.0 + 360.0 * j / 128.0) * M_PI / 180.0;
        EXPECT_LT(std::abs(std::remainder(std::atan2(sy, sx) - expected, 2 * M_PI)) * 180.0 / M_PI, 8.0) << "frame " << j;
    }
}
