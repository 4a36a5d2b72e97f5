// Input logic of the kit's controls, driven as a host would, without pixels
// except where the picture is the point (filmstrip frames, button halves).
#include <gtest/gtest.h>

#include <cmath>

#include "kit/CAnimKnob.h"
#include "kit/CFrame.h"
#include "kit/CKickButton.h"
#include "kit/CKnob.h"
#include "kit/COnOffButton.h"
#include "kit/COptionMenu.h"
#include "kit/KnobGesture.h"
#include "tests/kit/KitTestSupport.h"

namespace {

constexpr float kPi = 3.14159265358979324f;

// A headless frame holding one 100 x 100 knob at (0, 0), starting at 0.5.
struct KnobFixture : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the editor and the listener
    // exist before the frame and the knob receive their addresses, and they outlive the frame.
    CountingEditor editor{VSTGUIEditorInterface::kLinearMode};
    RecordingListener listener;
    CFrame frame{CRect(0, 0, 200, 200), nullptr, &editor};
    // After addView the knob is left to the frame: no test on this fixture calls forget on it,
    // unlike the tests that use a control without a frame.
    CKnob* knob = new CKnob(CRect(0, 0, 100, 100), &listener, 7, nullptr, nullptr);

    // Setting the value from code reports nothing to the listener, so the values recorded in the
    // tests come from the gestures alone.
    void SetUp() override {
        knob->setValue(0.5f);
        frame.addView(knob);
    }
    void down(CPoint p, long buttons) { frame.onMouseDown(p, buttons); }
    void move(CPoint p, long buttons) { frame.onMouseMoved(p, buttons); }
    void up(CPoint p) { frame.onMouseUp(p, 0); }
};

// The value is the one at the press plus (pixels right + pixels up) / 200. From (50, 50), the
// point (50, 30) is 20 up: 0.5 + 0.1 = 0.6. At (60, 30) another 10 right make 30 / 200 = 0.15, so
// 0.65. At (0, 200), 50 left and 150 down make -1.0, and the result of -0.5 stops at 0. However
// many moves it has, the drag is one edit with one begin and one end.
TEST_F(KnobFixture, LinearDragUpAndRightRaisesTheValue200PixelsForTheRange) {
    down({50, 50}, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f) << "a linear press does not jump";
    move({50, 30}, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);
    move({60, 30}, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.65f);
    move({0, 200}, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.0f) << "clamped";
    up({0, 200});
    EXPECT_EQ(editor.begun, std::vector<long>{7});
    EXPECT_EQ(editor.ended, std::vector<long>{7});
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
    EXPECT_FLOAT_EQ(listener.values.back(), 0.0f);
}

// If a change were judged against the value last drawn, the second move would look like no change,
// and the listener would be left believing 0.55 while the knob stands at 0.5.
TEST_F(KnobFixture, ADragBackToTheDrawnValueIsReportedToo) {
    frame.idle(); // the knob is drawn at 0.5
    down({50, 50}, kLButton);
    move({50, 40}, kLButton);
    move({50, 50}, kLButton); // back to 0.5 before the next redraw
    EXPECT_EQ(listener.values, (std::vector<float>{0.55f, 0.5f}));
    up({50, 50});
}

// When Shift changes, the drag has to continue from the value and point reached so far. If the
// whole distance were rescaled instead, the 31 pixels travelled would count 31 / 500 and the knob
// would fall from 0.655 to 0.562.
TEST_F(KnobFixture, ShiftMidDragChangesSensitivityWithoutAJump) {
    down({50, 50}, kLButton);
    move({60, 30}, kLButton); // diff 30
    ASSERT_FLOAT_EQ(knob->getValue(), 0.65f);
    // Shift comes with one more pixel: that pixel still counts at the old
    // rate, and from there on 500 pixels cover the range.
    move({60, 29}, kLButton | kShift);
    EXPECT_NEAR(knob->getValue(), 0.65f + 1.0f / 200.0f, 1e-6f);
    move({60, 19}, kLButton | kShift);
    EXPECT_NEAR(knob->getValue(), 0.655f + 10.0f / 500.0f, 1e-6f);
    move({60, 18}, kLButton); // Shift released: back to 200, again no jump
    EXPECT_NEAR(knob->getValue(), 0.675f + 1.0f / 500.0f, 1e-6f);
    move({60, 8}, kLButton);
    EXPECT_NEAR(knob->getValue(), 0.677f + 10.0f / 200.0f, 1e-6f);
    up({60, 18});
}

// 50 pixels up at the fine rate add 0.1, giving 0.6; at the normal rate they would add 0.25.
TEST_F(KnobFixture, ShiftHeldFromThePressUsesTheFineRange) {
    down({50, 50}, kLButton | kShift);
    move({50, 0}, kLButton | kShift);
    EXPECT_NEAR(knob->getValue(), 0.5f + 50.0f / 500.0f, 1e-6f);
    up({50, 0});
}

TEST_F(KnobFixture, MovesWithoutTheLeftButtonOrAtTheSamePointAreIgnored) {
    down({50, 50}, kLButton);
    move({50, 40}, 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    move({50, 40}, kLButton);
    // The count is taken after the first real move to this point, so the check below concerns just
    // the repeated one.
    const size_t heard = listener.values.size();
    move({50, 40}, kLButton);
    EXPECT_EQ(listener.values.size(), heard) << "the same point again tells nobody";
    up({50, 40});
}

// The start at 0.9 makes the reset to the default of 0.5 visible. The return code tells the frame
// that no move or release will be needed, so the begin and the end of the edit must both happen
// inside the press.
TEST_F(KnobFixture, ControlClickResetsToTheDefaultWithoutADrag) {
    knob->setValue(0.9f);
    CPoint p{20, 20};
    EXPECT_EQ(frame.onMouseDown(p, kLButton | kControl), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    EXPECT_EQ(listener.values, std::vector<float>{0.5f});
    EXPECT_EQ(editor.begun.size(), 1u);
    EXPECT_EQ(editor.ended.size(), 1u) << "the edit ends with the click";
    move({20, 0}, kLButton | kControl);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f) << "no drag follows";
    // Control with another modifier is a plain drag.
    down({50, 50}, kLButton | kControl | kShift);
    EXPECT_EQ(editor.begun.size(), 2u);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
}

// The sweep starts at the lower left and runs 270 degrees clockwise, so the top lies 135 degrees
// in, which is 0.5. The remaining 90 degrees at the bottom are the gap, where the nearest end
// counts. Once the knob is at 1, a point that maps to 0 is refused and the value holds, so
// dragging across the gap cannot throw a parameter from one extreme to the other.
TEST_F(KnobFixture, CircularModeFollowsTheAngleAndNeverJumpsTheGap) {
    editor.setKnobMode(VSTGUIEditorInterface::kCircularMode);
    down({50, 0}, kLButton); // top of the sweep
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-3f) << "the press sets the clicked angle";
    move({100, 50}, kLButton); // right: 225 degrees into a 270-degree sweep
    EXPECT_NEAR(knob->getValue(), 225.0f / 270.0f, 1e-3f);
    move({90, 90}, kLButton); // the lower-right end
    EXPECT_NEAR(knob->getValue(), 1.0f, 1e-3f);
    move({55, 99}, kLButton); // right half of the gap
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    move({45, 99}, kLButton); // left half of the gap would be 0: no jump
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    move({10, 90}, kLButton); // near the start, still no jump
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    move({100, 50}, kLButton); // back on the right side: follows again
    EXPECT_NEAR(knob->getValue(), 225.0f / 270.0f, 1e-3f);
    up({100, 50});
}

// Alt picks the other mode for the drag. In the circular half the press alone moves the knob, to
// 45 / 270 = 0.167; in the linear half the press leaves 0.5 and 10 pixels up add 10 / 200 = 0.05.
TEST_F(KnobFixture, AltSwapsLinearAndCircular) {
    down({0, 50}, kLButton | kAlt); // linear editor mode + Alt = circular: left = 45 degrees in
    EXPECT_NEAR(knob->getValue(), 45.0f / 270.0f, 1e-3f);
    up({0, 50});
    editor.setKnobMode(VSTGUIEditorInterface::kCircularMode);
    knob->setValue(0.5f);
    down({0, 50}, kLButton | kAlt); // circular mode + Alt = linear: no jump
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    move({0, 40}, kLButton | kAlt);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.55f);
    up({0, 40});
}

// The press only fixes the angle to measure from. The quarter turn then adds 90 / 270, giving
// 0.533, where the absolute circular mode would have gone to 0.833.
TEST_F(KnobFixture, RelativeCircularModeMovesByTheChangeOfAngle) {
    editor.setKnobMode(VSTGUIEditorInterface::kRelativCircularMode);
    knob->setValue(0.2f);
    down({50, 0}, kLButton); // the top is 0.5, but the value does not jump there
    EXPECT_NEAR(knob->getValue(), 0.2f, 1e-5f);
    move({100, 50}, kLButton); // a quarter turn clockwise: +90 of 270 degrees
    EXPECT_NEAR(knob->getValue(), 0.2f + 1.0f / 3.0f, 1e-3f);
    up({100, 50});
}

TEST(KnobGeometryTest, ValueFromPointAroundTheSweep) {
    // Angles are in radians, counter-clockwise from the right: the sweep starts at 5 pi / 4, the
    // lower left, and its negative length makes it run clockwise. The value is (angle - start) /
    // length. For the left point the angle is pi, so -pi / 4 divided by -3 pi / 2 gives 1 / 6; for
    // the right point it is 0, which gives 5 / 6.
    const KnobGeometry g{133.5f, 5.0f * kPi / 4.0f, -3.0f * kPi / 2.0f, 2.5f, 0.0f, 1.0f};
    // The last two points lie on either side of the centre line at 133.5, a few pixels apart, and
    // still map to opposite ends. The tolerance of 0.01 absorbs the whole-pixel coordinates.
    struct Case { CPoint p; float want; const char* what; } cases[] = {
        {{133, 0}, 0.5f, "top"},
        {{0, 133}, 1.0f / 6.0f, "left"},
        {{267, 133}, 5.0f / 6.0f, "right"},
        {{40, 227}, 0.0f, "lower left end"},
        {{227, 227}, 1.0f, "lower right end"},
        {{128, 260}, 0.0f, "gap, left half"},
        {{139, 260}, 1.0f, "gap, right half"},
    };
    for (const Case& c : cases) EXPECT_NEAR(knobValueFromPoint(c.p, g), c.want, 0.01f) << c.what;
}

// One wheel unit or one arrow key is a step of 0.1, and Shift makes it a tenth of that. The
// distance multiplies the step, so -2 takes 0.6 to 0.4, and a distance of 100 stops at 1.
TEST_F(KnobFixture, WheelAndArrowKeysStepByTheIncrement) {
    CPoint p{50, 50};
    EXPECT_TRUE(frame.onWheel(p, 1.0f, 0));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);
    frame.onWheel(p, -2.0f, 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.4f);
    frame.onWheel(p, 1.0f, kShift);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.41f);
    frame.onWheel(p, 100.0f, 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    // NaN fails every ordered comparison, so a clamp built from comparisons could let it through
    // into the value; it has to be dropped before the step is added.
    frame.onWheel(p, NAN, 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f) << "a NaN distance is ignored";
    EXPECT_FALSE(frame.onWheel(CPoint(150, 150), 1.0f, 0)) << "nothing under the pointer";
    CKeyCode key;
    key.virt = kKeyDown;
    EXPECT_EQ(frame.onKeyDown(key), kKeyNotHandled) << "the pointer was last outside the knob";
    CPoint over{50, 50};
    frame.onMouseMoved(over, 0);
    EXPECT_EQ(frame.onKeyDown(key), kKeyHandled) << "keys go to the view under the last pointer position";
    EXPECT_FLOAT_EQ(knob->getValue(), 0.9f);
    // The five are 0.6, 0.4, 0.41, 1.0 and the 0.9 from the arrow key. Neither the wheel outside
    // the knob nor the unhandled key adds one.
    EXPECT_EQ(listener.values.size(), 5u) << "every change but the NaN one was reported";
    EXPECT_EQ(editor.begun.size(), editor.ended.size());
}

// The frame is the value times 96, the last index of 97 frames, rounded to nearest and kept within
// 0 to 96. The cases near the ends straddle the rounding points: 0.0052 * 96 = 0.499 gives 0 and
// 0.0053 * 96 = 0.509 gives 1, while 0.9947 * 96 = 95.49 gives 95 and 0.9948 * 96 = 95.50 gives
// 96. NaN falls to the first frame. No bitmap is needed, since the index depends on numbers alone.
TEST(AnimKnob, FrameFromTheValue) {
    CAnimKnob* knob = new CAnimKnob(CRect(0, 0, 35, 35), nullptr, 1, 97, 35, nullptr);
    struct Case { float v; long frame; } cases[] = {
        {0.0f, 0}, {0.5f, 48}, {1.0f, 96}, {-0.2f, 0}, {1.5f, 96}, {NAN, 0}, {INFINITY, 96},
        {0.0052f, 0}, {0.0053f, 1}, {0.25f, 24}, {0.9948f, 96}, {0.9947f, 95}};
    for (const Case& c : cases) {
        knob->setValue(c.v);
        EXPECT_EQ(knob->frameIndex(), c.frame) << "value " << c.v;
    }
    knob->forget();
}

TEST(AnimKnob, DrawsTheChosenFilmstripFrame) {
    CBitmap* strip = makeBitmap(2, 6, {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255},
                                       {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255},
                                       {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}});
    // Without explicit counts the knob derives them from the picture: 6 rows of strip over a view
    // 2 high make 3 frames. It is still drawn after the test has dropped its own reference to the
    // strip, so the knob must hold one.
    CAnimKnob* knob = new CAnimKnob(CRect(1, 1, 3, 3), nullptr, 1, strip);
    strip->forget();
    EXPECT_EQ(knob->getNumSubPixmaps(), 3);
    // With 3 frames the factor is 2: 0.5 gives frame 1, and 0.76 gives 1.52, which rounds to frame
    // 2.
    struct Case { float v; CColor c; } cases[] = {{0.0f, {255, 0, 0, 255}}, {0.5f, {0, 255, 0, 255}},
                                                  {0.76f, {0, 0, 255, 255}}};
    for (const Case& c : cases) {
        // A new transparent surface for each case keeps the colour of the previous frame from
        // passing for this one.
        PixelImage surface(4, 4);
        CDrawContext context(surface);
        knob->setValue(c.v);
        knob->draw(&context);
        EXPECT_EQ(surface.at(2, 2), c.c) << "value " << c.v;
        EXPECT_EQ(surface.at(0, 0), (CColor{0, 0, 0, 0})) << "outside the view";
        EXPECT_FALSE(knob->isDirty());
    }
    knob->forget();
}

// Same order rule as in the knob fixture: the editor and the listener come before the frame that
// uses them. Each test adds its own button.
struct ButtonFixture : ::testing::Test {
    CountingEditor editor;
    RecordingListener listener;
    CFrame frame{CRect(0, 0, 100, 100), nullptr, &editor};
    CPoint at(int x, int y) { return {x, y}; }
};

TEST_F(ButtonFixture, OnOffButtonTogglesAndShowsItsHalves) {
    // Upper half (rows 0-1) red, lower half green.
    CBitmap* image = makeBitmap(2, 4, {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255},
                                       {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}});
    auto* button = new COnOffButton(CRect(10, 10, 12, 12), &listener, 7, image);
    image->forget();
    frame.addView(button);
    frame.redraw();
    EXPECT_EQ(frame.getImage().at(10, 10), (CColor{255, 0, 0, 255})) << "off shows the upper image";
    CPoint p = at(11, 11);
    EXPECT_EQ(frame.onMouseDown(p, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(button->getValue(), 1.0f);
    // The press only changes the value; the frame's image still shows the old half until idle
    // redraws it.
    frame.idle();
    EXPECT_EQ(frame.getImage().at(10, 10), (CColor{0, 255, 0, 255})) << "on shows the lower image";
    frame.onMouseDown(p, kLButton);
    EXPECT_EQ(button->getValue(), 0.0f);
    // Since 0.5 already counts as on, the next press goes to 0 and not to 1.
    button->setValue(0.5f); // a host value between the states counts as on
    EXPECT_TRUE(button->isOn());
    frame.onMouseDown(p, kLButton);
    EXPECT_EQ(button->getValue(), 0.0f);
    frame.onMouseDown(p, kRButton);
    // Three left presses give three values and three edits. The 0.5 set from code is not among
    // them.
    EXPECT_EQ(listener.values, (std::vector<float>{1.0f, 0.0f, 0.0f})) << "the right button does nothing";
    EXPECT_EQ(editor.begun, (std::vector<long>{7, 7, 7}));
}

// The press itself reports nothing, because it is not yet known where the release will come. A
// release over the button sends 1 and then 0, so the listener sees a pulse; a release elsewhere
// sends just the 0. Either way the button ends at 0 and the edit that began with the press is
// closed.
TEST_F(ButtonFixture, KickButtonReportsOneOnlyForAReleaseOverIt) {
    auto* button = new CKickButton(CRect(10, 10, 30, 20), &listener, 22, 10, nullptr);
    frame.addView(button);
    struct Step { enum { Down, Move, Up } kind; CPoint p; };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<float> heard;
    } cases[] = {
        {"click", {{Step::Down, {15, 15}}, {Step::Up, {15, 15}}}, {1.0f, 0.0f}},
        {"dragged off before release", {{Step::Down, {15, 15}}, {Step::Move, {50, 50}}, {Step::Up, {50, 50}}}, {0.0f}},
        {"dragged off and back", {{Step::Down, {15, 15}}, {Step::Move, {50, 50}}, {Step::Move, {25, 12}},
                                  {Step::Up, {25, 12}}}, {1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        listener.values.clear();
        for (Step s : c.steps) {
            if (s.kind == Step::Down) frame.onMouseDown(s.p, kLButton);
            if (s.kind == Step::Move) frame.onMouseMoved(s.p, kLButton);
            if (s.kind == Step::Up) frame.onMouseUp(s.p, 0);
        }
        EXPECT_EQ(listener.values, c.heard) << c.what;
        EXPECT_EQ(button->getValue(), 0.0f) << c.what;
        EXPECT_FALSE(button->isPressed()) << c.what;
    }
    EXPECT_EQ(editor.begun.size(), 3u);
    EXPECT_EQ(editor.ended.size(), 3u);
}

// Entry k of N is stored as k / N, so the entry is the value times N, rounded to nearest. With 7
// entries 0.0714 gives 0.4998 and so 0, while 0.0715 gives 0.5005 and so 1. A value near 1 rounds
// up to N itself, as 0.95 * 7 = 6.65 does, and is held at the last entry. A value outside 0 to 1,
// a NaN or an empty menu gives -1.
TEST(OptionMenuValue, EntryIsKOverNWithRoundingAndOutOfRangeIgnored) {
    struct Case { float v; int count; int entry; } cases[] = {
        {0.0f, 7, 0}, {1.0f / 7, 7, 1}, {6.0f / 7, 7, 6}, {1.0f, 7, 6}, {0.95f, 7, 6},
        {0.0714f, 7, 0}, {0.0715f, 7, 1}, {0.25f, 7, 2}, {30.0f / 49, 49, 30}, {48.0f / 49, 49, 48},
        {1.0f, 49, 48}, {-0.01f, 7, -1}, {1.01f, 7, -1}, {NAN, 7, -1}, {0.5f, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(optionmenu::entryForValue(c.v, c.count), c.entry) << c.v << " of " << c.count;
}

TEST(OptionMenuValue, MenuKeepsItsEntryForValuesItIgnores) {
    COptionMenu* menu = new COptionMenu(CRect(0, 0, 40, 40), nullptr, 6);
    for (const char* e : {"1", "2", "3", "4", "6", "12", "24"}) menu->addEntry(e);
    EXPECT_EQ(menu->getCurrentIndex(), -1) << "no entry before a value arrives";
    menu->setValue(3.0f / 7);
    EXPECT_EQ(menu->getCurrentIndex(), 3);
    // A rejected value must leave the stored value alone as well as the index; otherwise the two
    // would disagree about which entry is chosen.
    for (float bad : {-0.5f, 1.5f, NAN, -INFINITY}) {
        menu->setValue(bad);
        EXPECT_EQ(menu->getCurrentIndex(), 3) << bad;
        EXPECT_FLOAT_EQ(menu->getValue(), 3.0f / 7);
    }
    // The full 1.0 is accepted although the last entry is stored as 6 / 7. Asking for an entry
    // past the end gives a null pointer.
    menu->setValue(1.0f);
    EXPECT_EQ(menu->getCurrentIndex(), 6);
    EXPECT_STREQ(menu->getEntry(6), "24");
    EXPECT_EQ(menu->getEntry(7), nullptr);
    menu->forget();
}

// Even at 14 pixels a cell, 49 entries in one column would need 686 pixels in a window 392 high,
// so the list has to use several columns. The menu also sits near the bottom edge, with 7 pixels
// below it, so the list cannot simply hang under it.
TEST(OptionMenuPopup, FortyNineEntriesFitTheEditorWindow) {
    const CRect window(0, 0, 656, 392);
    for (int cellHeight : {14, 22, 40}) {
        const optionmenu::PopupLayout l = optionmenu::layoutPopup(49, 60, cellHeight, CRect(52, 368, 116, 385), window);
        CRect inside = l.area;
        // Clipping to the window must change nothing, which proves the area already lay inside.
        // The same trick is used for each cell against the area.
        inside.bound(window);
        EXPECT_EQ(inside, l.area) << "cell height " << cellHeight;
        for (int i = 0; i < 49; ++i) {
            const CRect cell = l.cell(i);
            ASSERT_FALSE(cell.isEmpty()) << i;
            CRect within = cell;
            EXPECT_EQ(within.bound(l.area), cell) << "entry " << i;
            // The centre of each cell must lead back to its own index, so drawing by cell and
            // picking by hit agree.
            EXPECT_EQ(l.hit({(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}), i);
        }
    }
}

// A menu of 49 entries, N0 to N48, in a frame of the editor's size. The value 10 / 49 selects
// entry 10, which is where the key test starts counting.
struct MenuFixture : ::testing::Test {
    CountingEditor editor;
    RecordingListener listener;
    CFrame frame{CRect(0, 0, 656, 392), nullptr, &editor};
    COptionMenu* menu = new COptionMenu(CRect(52, 368, 116, 385), &listener, 8);
    CFontDesc font{"Verdana", 18};

    void SetUp() override {
        menu->setFont(&font);
        for (int i = 0; i < 49; ++i) menu->addEntry(("N" + std::to_string(i)).c_str());
        menu->setValue(10.0f / 49);
        frame.addView(menu);
        frame.redraw();
    }
    // A full click on the menu. The list opens and must stay open after the button is released, so
    // that an entry can be picked with a second press.
    void open() {
        CPoint p{60, 375};
        frame.onMouseDown(p, kLButton);
        frame.onMouseUp(p, 0);
        ASSERT_TRUE(menu->isPopupOpen());
    }
};

TEST_F(MenuFixture, PickingAnEntrySetsKOverNAndTellsTheListener) {
    open();
    // The layout is asked for with the same frame size the open list has to fit, so the cell found
    // here is where entry 30 is on screen.
    const optionmenu::PopupLayout l = menu->popupLayout(frame.getViewSize());
    const CRect cell = l.cell(30);
    CPoint p{cell.left + 2, cell.top + 2};
    frame.onMouseMoved(p, 0);
    // The press alone picks the entry and closes the list. The modal view must be gone as well, or
    // later events would still be sent to the closed list.
    frame.onMouseDown(p, kLButton);
    EXPECT_FALSE(menu->isPopupOpen());
    EXPECT_EQ(frame.getModalView(), nullptr);
    EXPECT_FLOAT_EQ(menu->getValue(), 30.0f / 49);
    EXPECT_EQ(listener.values, std::vector<float>{30.0f / 49});
    // Opening and picking together make a single edit.
    EXPECT_EQ(editor.begun, std::vector<long>{8});
    frame.idle(); // redraws where the list was
}

TEST_F(MenuFixture, ThePopupIsDrawnOverTheFrameAndRemovedAfterwards) {
    const CColor before = frame.getImage().at(300, 200);
    open();
    frame.idle();
    const optionmenu::PopupLayout l = menu->popupLayout(frame.getViewSize());
    const CRect cell = l.cell(0);
    bool changed = false;
    // One pixel that is not opaque black is enough, so the test does not depend on the list's
    // colours or font.
    for (int x = cell.left; x < cell.right; ++x)
        for (int y = cell.top; y < cell.bottom; ++y) changed |= frame.getImage().at(x, y) != CColor{0, 0, 0, 255};
    EXPECT_TRUE(changed) << "the list covers the frame";
    CKeyCode key;
    key.virt = kKeyEscape;
    frame.onKeyDown(key);
    frame.idle();
    EXPECT_EQ(frame.getImage().at(300, 200), before) << "closing restores what was under the list";
}

TEST(OptionMenuDrawing, TextOnlyWithASelectedEntry) {
    PixelImage surface(64, 20);
    CDrawContext context(surface);
    COptionMenu* menu = new COptionMenu(CRect(0, 0, 64, 20), nullptr, 8);
    menu->setBackColor({0, 0, 0, 0});
    menu->setTextTransparency(true);
    menu->setFontColor({140, 150, 170, 255});
    menu->addEntry("C2#");
    menu->addEntry("D2");
    // Counts pixels that are not fully transparent. The surface starts out transparent, so this is
    // what has been painted so far, whatever shape the glyphs have.
    auto ink = [&] {
        int n = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 64; ++x) n += surface.at(x, y).alpha != 0;
        return n;
    };
    menu->draw(&context);
    EXPECT_EQ(ink(), 0) << "no value yet: no text, and a transparent back colour paints nothing";
    // With two entries 0.5 * 2 = 1 selects the second, D2. The limit of 10 pixels leaves room for
    // differences in how text is rendered.
    menu->setValue(0.5f);
    menu->draw(&context);
    EXPECT_GT(ink(), 10);
    menu->forget();
}

TEST_F(MenuFixture, KeysMoveAndChooseEscapeAndOutsideClicksCancel) {
    open();
    CKeyCode key;
    // The highlight starts at the current entry, so three steps down and one up lead from 10 to
    // 12. Nothing is chosen until Return.
    for (unsigned char v : {kKeyDown, kKeyDown, kKeyDown, kKeyUp}) {
        key.virt = v;
        EXPECT_EQ(frame.onKeyDown(key), kKeyHandled);
    }
    key.virt = kKeyReturn;
    frame.onKeyDown(key);
    EXPECT_EQ(menu->getCurrentIndex(), 12);

    open();
    key.virt = kKeyRight; // next column
    frame.onKeyDown(key);
    key.virt = kKeyEscape;
    frame.onKeyDown(key);
    EXPECT_FALSE(menu->isPopupOpen());
    EXPECT_EQ(menu->getCurrentIndex(), 12) << "escape changes nothing";

    open();
    CPoint outside{650, 5};
    const optionmenu::PopupLayout l = menu->popupLayout(frame.getViewSize());
    // Confirms that the point really lies off the list; a press inside it would choose an entry
    // instead of cancelling.
    ASSERT_FALSE(l.area.pointInside(outside));
    frame.onMouseDown(outside, kLButton);
    EXPECT_FALSE(menu->isPopupOpen());
    EXPECT_EQ(listener.values.size(), 1u) << "only the Return choice was reported";
}

// The question is answered by class name, from the object's own class up through its bases. An
// unrelated control and a null name both get false.
TEST(ControlType, IsTypeOfAnswersForTheClassAndItsBases) {
    CAnimKnob* knob = new CAnimKnob(CRect(0, 0, 10, 10), nullptr, 1, 1, 10, nullptr);
    EXPECT_TRUE(knob->isTypeOf("CAnimKnob"));
    EXPECT_TRUE(knob->isTypeOf("CKnob"));
    EXPECT_TRUE(knob->isTypeOf("CControl"));
    EXPECT_TRUE(knob->isTypeOf("CView"));
    EXPECT_FALSE(knob->isTypeOf("COptionMenu"));
    EXPECT_FALSE(knob->isTypeOf(nullptr));
    knob->forget();
}

// Clamping sends NaN to the low end, 0, and leaves values already in range alone. The default
// check wants the button mask to be left plus Control and nothing different: a refusal changes and
// reports nothing, while a match sets 0.5 and tells the listener once.
TEST(ControlValue, BounceClampsAndDefaultCheckNeedsExactlyLeftAndControl) {
    RecordingListener listener;
    CControl* control = new CControl(CRect(0, 0, 1, 1), &listener, 3);
    for (auto [in, out] : {std::pair{-1.0f, 0.0f}, {2.0f, 1.0f}, {NAN, 0.0f}, {0.3f, 0.3f}}) {
        control->setValue(in);
        control->bounceValue();
        EXPECT_FLOAT_EQ(control->getValue(), out) << in;
    }
    EXPECT_FALSE(control->checkDefaultValue(kLButton));
    EXPECT_FALSE(control->checkDefaultValue(kRButton | kControl));
    EXPECT_TRUE(control->checkDefaultValue(kLButton | kControl));
    EXPECT_FLOAT_EQ(control->getValue(), 0.5f);
    EXPECT_EQ(listener.values, std::vector<float>{0.5f});
    control->forget();
}

} // namespace
