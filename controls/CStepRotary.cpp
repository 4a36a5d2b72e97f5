/*
 * Sets up the kit knob and draws the layers that both wheels share. The pointer follows the
 * control's own value, while the turning wheel and the readout follow the engine's position, so
 * the two can disagree. A subclass supplies the engine fields and sets the wheel bitmap and frame
 * height in its constructor.
 */
#include "controls/CStepRotary.h"

#include <cstring>

#include "controls/WheelGeometry.h"

namespace {
constexpr float kPi = 3.14159265358979324f;
constexpr uint8_t kMarkerOpacity = 125;
} // namespace

CStepRotary::CStepRotary(const CRect& rect, CControlListener* l, long t, CBitmap* bitmap)
    : CKnob(rect, l, t, bitmap, nullptr, CPoint(0, 0)), editor(dynamic_cast<EditorContext*>(l)) {
    // The kit knob's own defaults, set here so that the wheel does not depend on them.
    setInsetValue(3);
    setColorHandle({255, 255, 255, 255});
    setColorShadowHandle({127, 127, 127, 255});
    setRadius(float(rect.width()) / 2.0f);
    // The scale starts at 225 degrees and sweeps -270 to end at -45, so value 0.5 lies at 90
    // degrees.
    setStartAngle(5.0f * kPi / 4.0f);
    setRangeAngle(-3.0f * kPi / 2.0f);
    setZoomFactor(2.5f);
}

CMouseEventResult CStepRotary::onMouseMoved(CPoint& where, const long& buttons) {
    CKnob::onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

bool CStepRotary::isTypeOf(const char* className) const {
    return (className && std::strcmp(className, "CStepRotary") == 0) || CKnob::isTypeOf(className);
}

// The caller must have checked editor, which is dereferenced here without a test. Later layers
// cover earlier ones.
void CStepRotary::drawLayers(CDrawContext* context, const WheelState& state) {
    const CPoint topLeft = size.topLeft();
    if (background) {
        const CPoint source(0, wheel::pointerFrame(getValue(), frameCount) * frameHeight);
        if (transparency) background->drawTransparent(context, size, source);
        else background->draw(context, size, source);
    }

    const std::optional<int> frame = wheel::wheelFrame(state.position);
    if (wheelBitmap && frame) {
        // A sheet 12800 rows high, at 128 frames, has frames of 100 rows, and frame 5 starts at
        // row 500.
        const int height = wheelBitmap->getHeight() / wheel::kWheelFrames;
        const CRect cell(CPoint(topLeft.x + wheel::kWheelInset, topLeft.y + wheel::kWheelInset),
                         wheelBitmap->getWidth(), height);
        wheelBitmap->drawTransparent(context, cell, CPoint(0, *frame * height));
    }

    if (state.snap) {
        CBitmap* dot = editor->contextGlowDot();
        if (const std::optional<CPoint> corner = wheel::snapMarkerCorner(state.target, topLeft); dot && corner)
            dot->drawAlphaBlend(context, CRect(*corner, dot->getWidth(), dot->getHeight()), {}, kMarkerOpacity);
    }

    if (CBitmap* digits = editor->contextDigitStrip())
        wheel::readout(state.position, state.rangeSemitones, topLeft).draw(*digits, context);
}
