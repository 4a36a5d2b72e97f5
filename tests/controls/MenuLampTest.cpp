// The Range and origin-key menus (their closed pictures and a pick through
// the pop-up) and the Input lamp (rise-only value, fading as it draws).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "controls/CGlowLamp.h"
#include "controls/CKeyOption.h"
#include "controls/CRangeOption.h"
#include "kit/Compositing.h"
#include "tests/controls/ControlsTestSupport.h"

namespace {

// Entry k belongs to Range value k / 7, and its text is also part of the reference picture's file
// name.
const char* const kRangeTexts[] = {"1", "2", "3", "4", "6", "12", "24"};

// Both menus filled with their entries on one window; they get their fonts and colours here
// because the closed pictures depend on them.
struct MenuFixture : WindowFixture {
    Artwork glyphs{art::kKeyMenuGlyphs};
    CRangeOption* range = nullptr;
    CKeyOption* key = nullptr;

    void SetUp() override {
        WindowFixture::SetUp();
        range = new CRangeOption(place::kRangeMenu, &editor);
        key = new CKeyOption(place::kKeyMenu, &editor, glyphs.get());
        CFontDesc font("Verdana", 18);
        // The two menus are of different classes, and an initializer list needs one element type,
        // hence the casts.
        for (COptionMenu* m : {static_cast<COptionMenu*>(range), static_cast<COptionMenu*>(key)}) {
            m->setFont(&font);
            m->setFontColor({140, 150, 170, 255});
            m->setBackColor({0, 0, 0, 0});
            m->setTextTransparency(true);
        }
        for (const char* t : kRangeTexts) range->addEntry(t);
        const char* names[] = {"C%i", "C%i#", "D%i", "D%i#", "E%i", "F%i", "F%i#", "G%i", "G%i#", "A%i", "A%i#", "B%i"};
        char text[8];
        // Four octaves of 12 names and the closing C6 make 49 entries, so an entry's index is 12 *
        // (octave - 2) + note. Index 18 is 12 + 6, F3#. The sharp sign follows the octave number
        // in the text.
        for (int octave = 2; octave <= 5; ++octave)
            for (const char* n : names) {
                std::snprintf(text, sizeof text, n, octave);
                key->addEntry(text);
            }
        std::snprintf(text, sizeof text, "C%i", 6);
        key->addEntry(text);
        frame.addView(range);
        frame.addView(key);
    }
};

TEST_F(MenuFixture, RangePicturesForEveryEntry) {
    for (int k = 0; k < kRangeEntryCount; ++k) {
        range->setValue(float(k) / 7.0f);
        // Stops the test on a wrong index, since the picture would then be compared with another
        // entry's reference.
        ASSERT_EQ(range->getCurrentIndex(), k);
        EXPECT_TRUE(matchesReference(render(place::kRangeMenu), std::string("range_") + kRangeTexts[k]));
    }
    // 1.0 * 7 would be entry 7, one past the end, so the top of the range has to fall back to 6.
    range->setValue(1.0f);
    EXPECT_EQ(range->getCurrentIndex(), 6) << "1.0 is the last entry, 24";
}

TEST(RangeGlyphs, OneDigitSitsSixPixelsRightOfAUnitsDigit) {
    const CPoint at = place::kRangeMenu.topLeft();
    // Digits are listed units first: entry 5 reads 12 and gives {2, 1}. From the menu's corner (9,
    // 8) the units digit sits at 9 + 18 = 27, the tens digit at 9 + 4 = 13 and a lone digit at 9 +
    // 12 = 21. Indices outside the table, 7 and -1, give a single 0.
    const struct { long index; std::vector<int> digits; std::vector<int> lefts; } cases[] = {
        {0, {1}, {21}}, {4, {6}, {21}}, {5, {2, 1}, {27, 13}}, {6, {4, 2}, {27, 13}}, {7, {0}, {21}}, {-1, {0}, {21}}};
    for (const auto& c : cases) {
        const GlyphRun<2> run = CRangeOption::glyphsFor(c.index, at);
        ASSERT_EQ(run.count, int(c.digits.size())) << c.index;
        for (int i = 0; i < run.count; ++i) {
            // Each digit is a cell 16 pixels wide on the strip, so its value times 16 is its left
            // edge.
            EXPECT_EQ(run.glyphs[i].source, CPoint(16 * c.digits[size_t(i)], 0)) << c.index;
            EXPECT_EQ(run.glyphs[i].cell, CRect(c.lefts[size_t(i)], 12, c.lefts[size_t(i)] + 16, 44)) << c.index;
        }
    }
}

TEST_F(MenuFixture, KeyPictures) {
    const struct { int index; const char* reads; } cases[] = {{0, "C2"}, {1, "C2#"}, {18, "F3#"}, {46, "A5#"}, {48, "C6"}};
    for (const auto& c : cases) {
        key->setValue(float(c.index) / 49.0f);
        // The text names the reference file, so it is checked before the picture; 46 is 3 * 12 +
        // 10, A5#.
        ASSERT_STREQ(key->getEntry(key->getCurrentIndex()), c.reads);
        EXPECT_TRUE(matchesReference(render(place::kKeyMenu), std::string("key_") + c.reads));
    }
}

TEST(KeyGlyphs, LetterOctaveAndRaisedSharp) {
    const CPoint at = place::kKeyMenu.topLeft(); // (52, 368)
    // index 1, C2#: C at 90, 2 at 96, the sharp at 102 one pixel higher.
    GlyphRun<3> sharp = CKeyOption::glyphsFor(1, at);
    ASSERT_EQ(sharp.count, 3);
    EXPECT_EQ(sharp.glyphs[0].source, CPoint(0, 0));
    EXPECT_EQ(sharp.glyphs[0].cell, CRect(90, 370, 100, 382));
    // The digits are in the second row, 12 pixels down, and begin with 1, so 2 is at x = 10 and 6
    // at x = 50.
    EXPECT_EQ(sharp.glyphs[1].source, CPoint(10, 12));
    EXPECT_EQ(sharp.glyphs[1].cell, CRect(96, 370, 106, 382));
    EXPECT_EQ(sharp.glyphs[2].source, CPoint(70, 0));
    EXPECT_EQ(sharp.glyphs[2].cell, CRect(102, 369, 112, 381));
    // index 0, C2: 4 pixels further right, no sharp; index 48, C6: the digit 6.
    GlyphRun<3> natural = CKeyOption::glyphsFor(0, at);
    ASSERT_EQ(natural.count, 2);
    // 94 instead of 90: without the sharp the shorter text moves right.
    EXPECT_EQ(natural.glyphs[0].cell.left, 94);
    EXPECT_EQ(CKeyOption::glyphsFor(48, at).glyphs[1].source, CPoint(50, 12));
    // 95 / 12 is 7, so the octave would be 2 + 7 = 9; the letter is still drawn, without a number.
    EXPECT_EQ(CKeyOption::glyphsFor(95, at).count, 1) << "no digit past 8 on the sheet";
    EXPECT_EQ(CKeyOption::glyphsFor(-1, at).count, 0);
}

TEST_F(MenuFixture, WithoutASelectionOrTheEditorNoGlyphsAreDrawn) {
    // Before the first value, neither menu shows anything over the skin.
    EXPECT_TRUE(samePicture(render(place::kRangeMenu), skinOnly(place::kRangeMenu)));
    EXPECT_TRUE(samePicture(render(place::kKeyMenu), skinOnly(place::kKeyMenu)));
    // A Range menu without the editor has no digit strip to draw from: no
    // glyphs, and no text either.
    frame.removeAll();
    auto* orphan = new CRangeOption(place::kRangeMenu, nullptr);
    // With a see-through background, glyphs or text would be the only thing that could differ from
    // the skin.
    orphan->setBackColor({0, 0, 0, 0});
    orphan->addEntry("1");
    orphan->setValue(0.0f);
    frame.addView(orphan);
    EXPECT_TRUE(samePicture(render(place::kRangeMenu), skinOnly(place::kRangeMenu)));
}

// Picks an entry in the pop-up list by clicking on it.
void pick(CFrame& frame, COptionMenu& menu, int index) {
    CPoint opener(menu.getViewSize().left + 5, menu.getViewSize().top + 5);
    ASSERT_EQ(frame.onMouseDown(opener, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_TRUE(menu.isPopupOpen());
    const CRect cell = menu.popupLayout(frame.getViewSize()).cell(index);
    CPoint inside(cell.left + cell.width() / 2, cell.top + cell.height() / 2);
    frame.onMouseDown(inside, kLButton);
    ASSERT_FALSE(menu.isPopupOpen());
}

TEST_F(MenuFixture, APickSetsKOverNAndIsReportedOnce) {
    // These starting entries, 5 and 24, make each pick below a real change: 5 to 6 to 0 in the
    // Range menu, 24 to 18 to 48 in the key menu.
    range->setValue(5.0f / 7.0f);
    key->setValue(24.0f / 49.0f);
    const struct { bool rangeMenu; int index; long tag; float value; } picks[] = {
        {true, 6, 6, 6.0f / 7.0f}, {true, 0, 6, 0.0f}, {false, 18, 8, 18.0f / 49.0f}, {false, 48, 8, 48.0f / 49.0f}};
    for (const auto& p : picks) {
        // Emptied before each pick, so the size check counts the reports of that pick alone.
        editor.reported.clear();
        COptionMenu& menu = p.rangeMenu ? static_cast<COptionMenu&>(*range) : *key;
        pick(frame, menu, p.index);
        EXPECT_EQ(menu.getCurrentIndex(), p.index);
        EXPECT_FLOAT_EQ(menu.getValue(), p.value);
        ASSERT_EQ(editor.reported.size(), 1u) << "told once";
        EXPECT_EQ(editor.reported[0].tag, p.tag);
        EXPECT_FLOAT_EQ(editor.reported[0].value, p.value);
    }
    key->setValue(1.5f);
    EXPECT_EQ(key->getCurrentIndex(), 48) << "values outside 0..1 keep the entry";
}

// Starts with a lamp set to 0; tests that need another starting level replace the lamp, because
// its value cannot be set lower again.
struct LampFixture : WindowFixture {
    Artwork glow{art::kLampGlow};
    CGlowLamp* lamp = nullptr;
    void SetUp() override {
        WindowFixture::SetUp();
        lamp = new CGlowLamp(place::kLamp, &editor, glow.get());
        lamp->setValue(0.0f);
        frame.addView(lamp);
    }
};

TEST_F(LampFixture, PicturesLitHalfAndDark) {
    const struct { float value; const char* name; } cases[] = {{1.0f, "lit"}, {0.5f, "half"}, {0.0f, "dark"}};
    for (const auto& c : cases) {
        // A lamp at 1.0 would ignore 0.5, so each brightness gets a new one.
        frame.removeAll();
        lamp = new CGlowLamp(place::kLamp, &editor, glow.get());
        lamp->setValue(c.value);
        frame.addView(lamp);
        // Drawn once and kept for both comparisons, as another draw would already be a tenth
        // darker.
        const PixelImage picture = render(place::kLamp);
        EXPECT_TRUE(matchesReference(picture, std::string("lamp_") + c.name));
        if (c.value == 0.0f) {
            EXPECT_TRUE(samePicture(picture, skinOnly(place::kLamp))) << "dark shows the skin";
        }
    }
}

TEST_F(LampFixture, HoldsItsPeakAndFadesATenthPerDraw) {
    // The order matters: 0.3 has to come after 0.6 to show that the peak holds, and the single
    // render then takes it to 0.5.
    lamp->setValue(0.6f);
    lamp->setValue(0.3f);
    EXPECT_FLOAT_EQ(lamp->getValue(), 0.6f) << "a smaller value is ignored";
    lamp->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(lamp->getValue(), 0.6f);
    render(place::kLamp);
    EXPECT_FLOAT_EQ(lamp->getValue(), 0.5f);
    EXPECT_FALSE(lamp->isDirty()) << "the fade itself asks for no redraw";

    // Opacity trunc(255.9 v), at most 255: compare one blended pixel.
    const PixelImage& glowPixels = glow.get()->getPixels();
    // Finds the glow's most opaque pixel, where a wrong opacity shows most; on a tie the first in
    // row order stays. The same coordinates serve the glow, the picture and the expected image,
    // which relies on the glow being drawn from the lamp's top left corner.
    int cx = 0, cy = 0;
    for (int y = 0; y < glowPixels.height(); ++y)
        for (int x = 0; x < glowPixels.width(); ++x)
            if (glowPixels.at(x, y).alpha > glowPixels.at(cx, cy).alpha) cx = x, cy = y;
    // A draw takes off 0.1 without stopping at zero, so 0.05 ends at -0.05. 5.0 is drawn and faded
    // as 1.0 and ends at 0.9.
    const struct { float value; float after; } draws[] = {{1.0f, 0.9f}, {0.05f, -0.05f}, {5.0f, 0.9f}};
    for (const auto& d : draws) {
        frame.removeAll();
        lamp = new CGlowLamp(place::kLamp, &editor, glow.get());
        lamp->setValue(d.value);
        frame.addView(lamp);
        const PixelImage picture = render(place::kLamp);
        EXPECT_NEAR(lamp->getValue(), d.after, 1e-6f) << d.value << ": above 1 counts as 1";
        const float v = d.value > 1.0f ? 1.0f : d.value;
        // 1.0 gives 255.9, cut to 255; 0.05 gives 12.795, truncated to 12.
        const uint8_t opacity = uint8_t(std::min(255.0f, 255.9f * v));
        PixelImage expected = skinOnly(place::kLamp);
        uint8_t* px = expected.pixel(cx, cy);
        const CColor s = glowPixels.at(cx, cy);
        const uint8_t src[4] = {s.red, s.green, s.blue, s.alpha};
        // Blends into expected in place through px; the rest of that image stays bare skin, so
        // just this pixel is compared.
        compositing::blendOver(px, src, opacity);
        EXPECT_EQ(picture.at(cx, cy), expected.at(cx, cy)) << d.value << " blends at opacity " << int(opacity);
    }
    // Uses the last lamp of the loop, which stood at 0.9 after its first draw.
    render(place::kLamp);
    EXPECT_FLOAT_EQ(lamp->getValue(), 0.8f);
}

TEST_F(LampFixture, IgnoresTheMouse) {
    lamp->setValue(0.7f);
    // The centre of the lamp's rectangle, so the events would reach it if it took any.
    CPoint p(328, 224);
    EXPECT_EQ(frame.onMouseDown(p, kLButton), kMouseEventNotHandled);
    frame.onMouseMoved(p, kLButton);
    frame.onMouseUp(p, kLButton);
    EXPECT_FALSE(frame.onWheel(p, 1.0f, 0));
    EXPECT_TRUE(editor.reported.empty());
    EXPECT_EQ(editor.begins, 0);
    // Still exactly the value set, so the mouse events have not caused a draw either, which would
    // have cost a tenth.
    EXPECT_FLOAT_EQ(lamp->getValue(), 0.7f);
    EXPECT_TRUE(lamp->isTypeOf("CGlowLamp") && lamp->isTypeOf("CControl"));
}

} // namespace
