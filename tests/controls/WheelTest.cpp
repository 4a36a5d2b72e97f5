// The two wheels: where their layers go, their pictures at chosen states, and
// the mouse, wheel and key behaviour through the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "controls/CStepKnob.h"
#include "controls/CStepKnobTimb.h"
#include "controls/WheelGeometry.h"
#include "tests/controls/ControlsTestSupport.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The readout as a person reads it, left to right.
std::string text(const wheel::Readout& r) {
    std::vector<GlyphBlit> glyphs(r.glyphs, r.glyphs + r.count);
    // The glyphs come hundredths first and the sign last, so they are sorted by their left edge
    // before they are read.
    std::sort(glyphs.begin(), glyphs.end(), [](const GlyphBlit& a, const GlyphBlit& b) { return a.cell.left < b.cell.left; });
    std::string s;
    // A glyph's source offset divided by the digit width is its index in the strip: 0 to 9 are the
    // digits, 10 is plus, 11 minus and 12 the point.
    for (const GlyphBlit& g : glyphs) s += "0123456789+-."[g.source.x / wheel::kDigitWidth];
    return s;
}

// The frame is the value times 96, rounded to the nearest with halves going up, and held to 0..96.
// So 1/192 gives exactly 0.5 and frame 1, while 1/193 falls just short and stays at 0. NaN counts
// as 0, the infinities as the two ends.
TEST(WheelGeometry, PointerFrameFromTheTarget) {
    const struct { float value; int frame; } cases[] = {
        {0.0f, 0}, {0.5f, 48}, {1.0f, 96}, {-0.3f, 0}, {1.7f, 96}, {1.0f / 192.0f, 1}, {1.0f / 193.0f, 0},
        {kNaN, 0}, {kInf, 96}, {-kInf, 0}, {3e38f, 96}};
    for (const auto& c : cases) EXPECT_EQ(wheel::pointerFrame(c.value), c.frame) << c.value;
}

// 96 frames cover the scale and 128 the full circle, so 96/128 of 360 degrees is 270. Positions
// off the scale wrap around instead of stopping: 1.5 is 144, less 128 is 16. Below zero the
// numbers fit a half added and the fraction cut toward zero: -0.25 gives -24 + 0.5 = -23.5, cut to
// -23, and wraps to 105.
TEST(WheelGeometry, TheWheelTurns270DegreesOverTheScaleAndKeepsTurningPastIt) {
    const struct { float position; int frame; } cases[] = {
        {0.5f, 48}, {0.0f, 0}, {1.0f, 96}, {-0.25f, 105}, {1.5f, 16}, {2.0f, 64}, {-1.0f, 33}, {4.0f / 3.0f, 0}};
    for (const auto& c : cases) EXPECT_EQ(wheel::wheelFrame(c.position), c.frame) << c.position;
    // Times 96, these go beyond a 32-bit int, and 3e38 beyond a float as well. The exact frame
    // does not matter here, only that it is one of the 128.
    for (float huge : {3e38f, -3e38f, 1e9f + 0.3f}) {
        const std::optional<int> frame = wheel::wheelFrame(huge);
        ASSERT_TRUE(frame) << huge;
        EXPECT_TRUE(*frame >= 0 && *frame < 128) << huge << " gives " << *frame;
    }
    EXPECT_FALSE(wheel::wheelFrame(kNaN));
    EXPECT_FALSE(wheel::wheelFrame(kInf));
}

// The results are the marker's top left corners. For the pitch wheel they lie on a circle of
// radius about 119 around (144, 144): straight up gives y = 144 - 119 = 25, and 45 degrees below
// the horizontal gives 84 each way, hence 60 and 228. The formant wheel has the same circle 336
// pixels further right.
TEST(WheelGeometry, SnapMarkerCircleAroundTheWheelCentre) {
    const CPoint pitch = place::kPitchWheel.topLeft();
    EXPECT_EQ(wheel::snapMarkerCorner(0.5f, pitch), CPoint(144, 25)) << "top";
    EXPECT_EQ(wheel::snapMarkerCorner(0.0f, pitch), CPoint(60, 228)) << "lower left";
    EXPECT_EQ(wheel::snapMarkerCorner(1.0f, pitch), CPoint(228, 228)) << "lower right";
    EXPECT_EQ(wheel::snapMarkerCorner(0.5f, place::kFormantWheel.topLeft()), CPoint(480, 25));
    EXPECT_FALSE(wheel::snapMarkerCorner(kNaN, pitch));
}

// The shift is (position - 0.5) * range. Digits above the tens are dropped, not clamped: 3.0 at
// range 48 is 2.5 * 48 = 120 and reads +20.00. The sign follows the shift before it is cut to two
// decimals, so 0.4999 reads -00.00, and only an exact centre has no sign.
TEST(WheelGeometry, ReadoutReadsTheSignedShiftWithTwoDigitsEachSide) {
    const struct { float position; float range; const char* reads; } cases[] = {
        {0.5f, 24.0f, "00.00"},      {1.0f, 24.0f, "+12.00"},    {0.0f, 48.0f, "-24.00"},
        {0.4999f, 24.0f, "-00.00"},  {0.5001f, 24.0f, "+00.00"}, {0.6f, 12.0f, "+01.20"},
        {0.35f, 2.0f, "-00.30"},     {0.3f, 48.0f, "-09.60"},    {-0.25f, 24.0f, "-18.00"},
        {3.0f, 48.0f, "+20.00"},     {-3.0f, 48.0f, "-68.00"},   {0.5f + 1.0f / 48.0f, 48.0f, "+01.00"}};
    for (const auto& c : cases) EXPECT_EQ(text(wheel::readout(c.position, c.range, {})), c.reads) << c.position;
    EXPECT_EQ(text(wheel::readout(1e30f, 48.0f, {})).size(), 6u) << "a huge shift still shows four digits";
    // A position that is not finite gives no glyphs at all, whereas a huge finite one still gives
    // all six.
    EXPECT_EQ(wheel::readout(kNaN, 24.0f, {}).count, 0);
    EXPECT_EQ(wheel::readout(kInf, 24.0f, {}).count, 0);
}

TEST(WheelGeometry, ReadoutCellsAtThePitchWheel) {
    const wheel::Readout r = wheel::readout(0.0f, 24.0f, place::kPitchWheel.topLeft());
    // An assertion that stops the test, because the loop below reads six glyphs.
    ASSERT_EQ(r.count, 6);
    const int lefts[] = {182, 167, 152, 137, 122, 107}; // hundredths, tenths, point, units, tens, sign
    for (int i = 0; i < 6; ++i) {
        // Cells are 16 pixels wide but only 15 apart, so neighbours overlap by one pixel: the
        // tenths end at 183 and the hundredths begin at 182.
        EXPECT_EQ(r.glyphs[i].cell, CRect(lefts[i], 144, lefts[i] + 16, 176)) << i;
        EXPECT_EQ(r.glyphs[i].opacity, i == 5 ? 160 : 150) << i;
    }
}

// A wheel in the editor window over the skin of its Range.
struct WheelFixture : WindowFixture {
    Artwork pointerStrip{art::kPointerStrip};
    Artwork wheelStrip{art::kWheelStrip};
    CStepKnob* pitch = nullptr;
    CStepKnobTimb* formant = nullptr;

    void SetUp() override {
        WindowFixture::SetUp();
        pitch = new CStepKnob(place::kPitchWheel, &editor, pointerStrip.get(), wheelStrip.get(), art::kPointerFrameHeight);
        formant = new CStepKnobTimb(place::kFormantWheel, &editor, pointerStrip.get(), wheelStrip.get(),
                                    art::kPointerFrameHeight);
        // Both wheels start at 0.5, and the drag and step tests below count from that value.
        for (CStepRotary* w : {static_cast<CStepRotary*>(pitch), static_cast<CStepRotary*>(formant)}) {
            w->setValue(0.5f);
            w->setTransparency(false);
            frame.addView(w);
        }
    }

    // Sets the engine's range and the skin together, so that the readout and the panel behind it
    // agree. The span must equal an entry of kRangeSpans exactly; for any other, std::find returns
    // the end and the index is one past the last skin.
    void setRange(float span) {
        editor.engine->rangeSemitones.store(span);
        const float* entry = std::find(kRangeSpans, kRangeSpans + kRangeEntryCount, span);
        useSkin(int(entry - kRangeSpans));
    }
};

// One state to draw; the name, after "wheel_", also picks the reference picture. Value, position
// and target are separate because the pointer may be ahead of the turning wheel, as in
// pitch_snap_on with 0.75 against 0.6.
struct WheelPicture {
    const char* name;
    bool formantWheel;
    float value;     // the control's value: the pointer
    float position;  // the engine's current position
    float target;    // the engine's snapped target
    bool snap;
    float range;
    int32_t fade;
};

// Some rows differ in a single field, so a mismatch points at one part of the drawing: the two
// snap rows in the marker, the caption rows in the fade. pitch_outside_turning has the pointer
// held at frame 0 while the wheel turns on to frame 105 and the readout gives -0.75 * 24 = -18.00.
const WheelPicture kWheelPictures[] = {
    {"pitch_centre", false, 0.5f, 0.5f, 0.5f, false, 24.0f, 0},
    {"pitch_top_plus12", false, 1.0f, 1.0f, 1.0f, true, 24.0f, 0},
    {"pitch_bottom_minus24", false, 0.0f, 0.0f, 0.0f, false, 48.0f, 0},
    {"pitch_below_centre", false, 0.5f, 0.4999f, 0.5f, false, 24.0f, 0},
    {"pitch_outside_turning", false, -0.2f, -0.25f, 0.0f, false, 24.0f, 0},
    {"pitch_snap_on", false, 0.75f, 0.6f, 0.75f, true, 12.0f, 0},
    {"pitch_snap_off", false, 0.75f, 0.6f, 0.75f, false, 12.0f, 0},
    {"pitch_caption_full", false, 0.5f, 0.5f, 0.5f, false, 24.0f, 255},
    {"pitch_caption_half", false, 0.5f, 0.5f, 0.5f, false, 24.0f, 128},
    {"formant_snap_range48", true, 0.25f, 0.3f, 0.25f, true, 48.0f, 255},
};

TEST_F(WheelFixture, PicturesAtChosenStates) {
    // The engine and the wheels keep their state from row to row, so each row sets everything its
    // own wheel is drawn from before rendering.
    AudioEngine& e = *editor.engine;
    for (const WheelPicture& p : kWheelPictures) {
        SCOPED_TRACE(p.name);
        setRange(p.range);
        editor.captionFade = p.fade;
        (p.formantWheel ? e.formantPosition : e.pitchPosition).store(p.position);
        (p.formantWheel ? e.formantTarget : e.pitchTarget).store(p.target);
        (p.formantWheel ? e.snapFormant : e.snapPitch).store(p.snap ? 1 : 0);
        CStepRotary* w = p.formantWheel ? static_cast<CStepRotary*>(formant) : pitch;
        w->setValue(p.value);
        EXPECT_TRUE(matchesReference(render(w->getViewSize()), std::string("wheel_") + p.name));
        // Drawing has to clear the dirty mark.
        EXPECT_FALSE(w->isDirty());
    }
}

TEST_F(WheelFixture, PointerOutsideTheScaleShowsItsEndFrames) {
    // The engine's position is left alone throughout, so the pointer is the only part that
    // setValue could move between these pictures.
    editor.engine->snapPitch.store(0);
    pitch->setValue(1.0f);
    const PixelImage atOne = render(place::kPitchWheel);
    pitch->setValue(1.4f);
    EXPECT_TRUE(samePicture(render(place::kPitchWheel), atOne)) << "above 1: the last frame";
    pitch->setValue(0.0f);
    const PixelImage atZero = render(place::kPitchWheel);
    for (float v : {-0.5f, kNaN}) {
        pitch->setValue(v);
        EXPECT_TRUE(samePicture(render(place::kPitchWheel), atZero)) << v;
    }
}

TEST_F(WheelFixture, WithoutAnEngineOrWithAnotherListenerNothingIsDrawn) {
    editor.engine = nullptr;
    EXPECT_TRUE(samePicture(render(place::kPitchWheel), skinOnly(place::kPitchWheel)));
    EXPECT_TRUE(pitch->isDirty()) << "drawn again once there is an engine";
    // The engine comes back so that the blank pictures below are due to the listener and not to a
    // missing engine.
    editor.engine = &editor.ownEngine;

    PlainListener plain;
    auto* stray = new CStepKnob(place::kFormantWheel, &plain, pointerStrip.get(), wheelStrip.get(), 252);
    auto* orphan = new CStepKnobTimb(place::kPitchWheel, nullptr, pointerStrip.get(), wheelStrip.get(), 252);
    // The fixture's own wheels sit at the same two places and would draw there, so they have to go
    // first.
    frame.removeAll();
    frame.addView(stray);
    frame.addView(orphan);
    EXPECT_TRUE(samePicture(render(place::kFormantWheel), skinOnly(place::kFormantWheel)));
    EXPECT_TRUE(samePicture(render(place::kPitchWheel), skinOnly(place::kPitchWheel)));
}

TEST_F(WheelFixture, KnobSettingsAndTypes) {
    for (CStepRotary* w : {static_cast<CStepRotary*>(pitch), static_cast<CStepRotary*>(formant)}) {
        EXPECT_EQ(w->getInsetValue(), 0);
        EXPECT_FLOAT_EQ(w->getRadius(), 133.5f);
        // The sweep starts at 225 degrees, lower left, and runs 270 degrees clockwise to the lower
        // right, which puts 0.5 at the top. The zoom factor of 2.5 is what turns 200 pixels per
        // range into 500 under Shift.
        EXPECT_FLOAT_EQ(w->getStartAngle(), 5.0f * 3.14159265f / 4.0f);
        EXPECT_FLOAT_EQ(w->getRangeAngle(), -3.0f * 3.14159265f / 2.0f);
        EXPECT_FLOAT_EQ(w->getZoomFactor(), 2.5f);
        EXPECT_FLOAT_EQ(w->getDefaultValue(), 0.5f);
        EXPECT_TRUE(w->isTypeOf("CStepRotary") && w->isTypeOf("CKnob") && w->isTypeOf("CControl"));
    }
    EXPECT_EQ(pitch->getTag(), parameterIndex::pitchWheel);
    EXPECT_EQ(formant->getTag(), parameterIndex::formantWheel);
    // The two wheel types are siblings: neither answers to the other's name.
    EXPECT_TRUE(pitch->isTypeOf("CStepKnob") && !pitch->isTypeOf("CStepKnobTimb"));
    EXPECT_TRUE(formant->isTypeOf("CStepKnobTimb") && !formant->isTypeOf("CStepKnob"));
}

// Mouse: points inside the pitch wheel, in frame coordinates.
constexpr CPoint kCentre(160, 160);

TEST_F(WheelFixture, LinearDragAndShiftMidDragWithoutAJump) {
    CPoint p = kCentre;
    ASSERT_EQ(frame.onMouseDown(p, kLButton), kMouseEventHandled);
    EXPECT_EQ(editor.begins, 1);
    CPoint up(160, 110); // 50 pixels up: a quarter of 200
    frame.onMouseMoved(up, kLButton);
    EXPECT_FLOAT_EQ(pitch->getValue(), 0.75f);
    CPoint right(170, 110); // 10 to the right: up and right both raise it
    frame.onMouseMoved(right, kLButton);
    EXPECT_FLOAT_EQ(pitch->getValue(), 0.8f);
    // Shift pressed: the value goes on from where it is, then 500 pixels per range.
    CPoint shifted(170, 100);
    // The move on which Shift is first seen still counts at the old rate: 10 pixels of 200 add
    // 0.05 to 0.8. Only the next move uses 500.
    frame.onMouseMoved(shifted, kLButton | kShift);
    EXPECT_NEAR(pitch->getValue(), 0.85f, 1e-6f) << "no jump where Shift is noticed";
    CPoint fine(170, 50);
    frame.onMouseMoved(fine, kLButton | kShift);
    EXPECT_NEAR(pitch->getValue(), 0.85f + 50.0f / 500.0f, 1e-6f);
    // Shift released: back to 200 pixels per range, again without a jump.
    CPoint coarse(170, 48);
    // The release works the same way: these 2 pixels still count at 500 per range and add 0.004,
    // then the next 4 count at 200 and add 0.02.
    frame.onMouseMoved(coarse, kLButton);
    EXPECT_NEAR(pitch->getValue(), 0.95f + 2.0f / 500.0f, 1e-6f) << "no jump where the release is noticed";
    CPoint coarser(170, 44);
    frame.onMouseMoved(coarser, kLButton);
    EXPECT_NEAR(pitch->getValue(), 0.954f + 4.0f / 200.0f, 1e-6f);
    CPoint far(170, -400);
    frame.onMouseMoved(far, kLButton);
    EXPECT_FLOAT_EQ(pitch->getValue(), 1.0f) << "clamped";
    frame.onMouseUp(far, kLButton);
    EXPECT_EQ(editor.ends, 1);
    ASSERT_FALSE(editor.reported.empty());
    for (const FakeEditor::Report& r : editor.reported) EXPECT_EQ(r.tag, 0);
    EXPECT_FLOAT_EQ(editor.reported.back().value, 1.0f);
    const size_t reports = editor.reported.size();
    CPoint later(100, 100);
    // This goes straight to the knob with the button flag still set, so the flag alone must not
    // resume a finished drag.
    EXPECT_EQ(pitch->onMouseMoved(later, kLButton), kMouseEventHandled) << "a move always counts as handled";
    EXPECT_EQ(editor.reported.size(), reports) << "but changes nothing after the release";
}

TEST_F(WheelFixture, AltDragFollowsTheAngleAndNeverJumpsTheBottomGap) {
    // Points on a circle around the knob's angle centre (radius 133.5 from the corner).
    auto at = [](double degrees) {
        const double a = degrees * 3.14159265358979 / 180.0, r = 100.0;
        // The sine is subtracted because y grows downwards while the angles run anticlockwise. 27
        // is the wheel's left and top edge.
        return CPoint(int(std::lround(27 + 133.5 + r * std::cos(a))), int(std::lround(27 + 133.5 - r * std::sin(a))));
    };
    CPoint start = at(90.0); // top: 0.5
    frame.onMouseDown(start, kLButton | kAlt);
    EXPECT_NEAR(pitch->getValue(), 0.5f, 0.01f);
    CPoint lowerLeft = at(200.0); // 25 degrees after the start of the sweep
    frame.onMouseMoved(lowerLeft, kLButton | kAlt);
    EXPECT_NEAR(pitch->getValue(), 25.0f / 270.0f, 0.01f);
    // On through the gap at the bottom to the lower right: the value stays at 0.
    for (double d : {225.0, 250.0, 270.0, 290.0, 310.0, 330.0}) {
        CPoint p = at(d);
        frame.onMouseMoved(p, kLButton | kAlt);
        // The gap runs from 225 to 315 degrees, so 330 is already back on the scale at its upper
        // end, (225 + 30) / 270 or about 0.94. The value must stay at 0 there too, since the drag
        // came in from the low end.
        EXPECT_FLOAT_EQ(pitch->getValue(), 0.0f) << d << " degrees";
    }
    // Back up the left side: it follows the angle again.
    CPoint back = at(180.0);
    frame.onMouseMoved(back, kLButton | kAlt);
    EXPECT_NEAR(pitch->getValue(), 45.0f / 270.0f, 0.01f);
    frame.onMouseUp(back, kLButton | kAlt);
}

TEST_F(WheelFixture, ControlClickResetsToTheCentreWithoutADrag) {
    formant->setValue(0.8f);
    CPoint p(500, 150);
    // This result tells the frame to send no moves or releases, so the edit has to begin and end
    // within the click itself, as the two counts below check.
    EXPECT_EQ(frame.onMouseDown(p, kLButton | kControl), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(formant->getValue(), 0.5f);
    ASSERT_EQ(editor.reported.size(), 1u);
    EXPECT_EQ(editor.reported[0].tag, 12);
    EXPECT_EQ(editor.begins, 1);
    EXPECT_EQ(editor.ends, 1);
    CPoint moved(500, 50);
    frame.onMouseMoved(moved, kLButton | kControl);
    frame.onMouseUp(moved, kLButton | kControl);
    EXPECT_FLOAT_EQ(formant->getValue(), 0.5f) << "no drag follows";
    EXPECT_EQ(editor.reported.size(), 1u);
}

TEST_F(WheelFixture, ScrollWheelAndArrowKeysStep) {
    // Each step starts from the value the one before it left, so their order matters. A wheel
    // notch or a key press is worth 0.1, or 0.01 with Shift; the last step would reach 0.5 + 0.9 =
    // 1.4 and is clamped to 1.
    const struct { bool wheel; float distance; unsigned char key; bool shift; float after; } steps[] = {
        {true, 1.0f, 0, false, 0.6f},   {true, -2.0f, 0, false, 0.4f}, {true, 1.0f, 0, true, 0.41f},
        {false, 0, kKeyUp, false, 0.51f}, {false, 0, kKeyLeft, true, 0.50f}, {true, 9.0f, 0, false, 1.0f}};
    CPoint over = kCentre;
    frame.onMouseMoved(over, 0); // the keys go to the view under the pointer
    for (const auto& s : steps) {
        if (s.wheel) {
            // Shift travels as a button flag with the wheel but as a key modifier with the keys,
            // so each path needs its own constant.
            EXPECT_TRUE(frame.onWheel(over, s.distance, s.shift ? long(kShift) : 0L));
        } else {
            CKeyCode key;
            key.virt = s.key;
            key.modifier = s.shift ? kModifierShift : 0;
            EXPECT_EQ(frame.onKeyDown(key), kKeyHandled);
        }
        EXPECT_NEAR(pitch->getValue(), s.after, 1e-5f);
        ASSERT_FALSE(editor.reported.empty());
        EXPECT_NEAR(editor.reported.back().value, s.after, 1e-5f);
    }
    // One report per step: none is lost or doubled, not even at the clamp.
    EXPECT_EQ(editor.reported.size(), std::size(steps));
}

} // namespace
