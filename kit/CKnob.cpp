/*
 * Draws a rotary control and changes its value by drag, wheel or arrow keys. A drag goes through
 * the gesture object, which turns pointer positions into values, while wheel and keys share
 * stepValue. Both paths set the value, clamp it and tell the listener only if the clamped result
 * differs from the value before. Each change lies between beginEdit and endEdit. Pointer positions
 * are made relative to the view's top left corner before they are converted.
 */
#include "kit/CKnob.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kit/CFrame.h"

namespace {
constexpr float kPi = 3.14159265358979324f;

// Integer line stepping for any direction, both ends included: (0,0) to (2,1) plots (0,0), (1,1)
// and (2,1). It leaves the context's fill colour changed, so the caller restores it.
void plotLine(CDrawContext* context, CPoint a, CPoint b, CColor colour) {
    context->setFillColor(colour);
    int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        context->fillRect({a.x, a.y, a.x + 1, a.y + 1});
        if (a == b) break;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; a.x += sx; }
        if (e2 <= dx) { err += dx; a.y += sy; }
    }
}
} // namespace

// The default arc starts at 225 degrees, lower left, and runs 270 degrees clockwise to the lower
// right, so the middle of the range points straight up.
CKnob::CKnob(const CRect& rect, CControlListener* l, long t, CBitmap* bitmap, CBitmap* handle, const CPoint& off)
    : CControl(rect, l, t, bitmap), offset(off), radius(float(rect.width()) / 2.0f),
      startAngle(5.0f * kPi / 4.0f), rangeAngle(-3.0f * kPi / 2.0f) {
    setHandleBitmap(handle);
}

CKnob::~CKnob() {
    if (handleBitmap) handleBitmap->forget();
}

// The knob holds its own reference to the handle bitmap; null removes it and draw() falls back to
// a line.
void CKnob::setHandleBitmap(CBitmap* bitmap) {
    if (bitmap == handleBitmap) return;
    if (bitmap) bitmap->remember();
    if (handleBitmap) handleBitmap->forget();
    handleBitmap = bitmap;
}

bool CKnob::isTypeOf(const char* className) const {
    return (className && std::strcmp(className, "CKnob") == 0) || CControl::isTypeOf(className);
}

KnobGeometry CKnob::geometry() const {
    return {radius, startAngle, rangeAngle, zoomFactor, vmin, vmax};
}

float CKnob::valueFromPoint(const CPoint& where) const {
    return knobValueFromPoint({where.x - size.left, where.y - size.top}, geometry());
}

void CKnob::draw(CDrawContext* context) {
    if (background) {
        if (transparency) background->drawTransparent(context, size, offset);
        else background->draw(context, size, offset);
    }
    float v = getValue();
    if (std::isnan(v)) v = vmin;
    const float span = vmax - vmin;
    // The value may lie outside the range, since setValue does not clamp, and an empty range must
    // not divide by zero. With range 0 to 1 and the default arc, 0.25 gives 225 - 67.5 = 157.5
    // degrees.
    const float fraction = span != 0.0f ? std::fmin(1.0f, std::fmax(0.0f, (v - vmin) / span)) : 0.0f;
    const float angle = startAngle + fraction * rangeAngle;
    const float cx = float(size.left) + radius, cy = float(size.top) + radius;
    const float reach = radius - float(inset);
    if (handleBitmap) {
        // Sine is subtracted because y grows downwards on the surface. Half the bitmap's size is
        // taken off to centre it on the point.
        const CPoint at{int(std::lround(cx + std::cos(angle) * reach - handleBitmap->getWidth() / 2.0f)),
                        int(std::lround(cy - std::sin(angle) * reach - handleBitmap->getHeight() / 2.0f))};
        handleBitmap->drawAlphaBlend(context, CRect(at, handleBitmap->getWidth(), handleBitmap->getHeight()), {}, 255);
    } else if (reach > 0.0f) {
        const CPoint centre{int(std::lround(cx)), int(std::lround(cy))};
        const CPoint tip{int(std::lround(cx + std::cos(angle) * reach)), int(std::lround(cy - std::sin(angle) * reach))};
        const CColor saved = context->getFillColor();
        // The shadow is drawn first, one pixel right and down, so the handle covers it where they
        // cross.
        plotLine(context, {centre.x + 1, centre.y + 1}, {tip.x + 1, tip.y + 1}, colorShadowHandle);
        plotLine(context, centre, tip, colorHandle);
        context->setFillColor(saved);
    }
    setDirty(false);
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseEnabled || !(buttons & kLButton)) return kMouseEventNotHandled;
    beginEdit();
    // checkDefaultValue tells the listener, so it runs after beginEdit. The gesture is closed here
    // because this result means no release will arrive.
    if (checkDefaultValue(buttons)) {
        invalid();
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    const long mode = frame ? frame->getKnobMode() : long(VSTGUIEditorInterface::kCircularMode);
    gesture.begin({where.x - size.left, where.y - size.top}, buttons, getValue(), mode, geometry());
    dragging = true;
    // Runs the press point through the move path at once, so the press alone can change the value.
    // dragging must already be true.
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint&, const long&) {
    if (!dragging) return kMouseEventNotHandled;
    dragging = false;
    endEdit();
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const long& buttons) {
    if (!dragging) return kMouseEventNotHandled;
    float v = 0.0f;
    if (gesture.move({where.x - size.left, where.y - size.top}, buttons, v)) {
        // Report every change once, even one back to the value last drawn
        // (comparing with the drawn value alone would lose that change).
        const float before = getValue();
        // The comparison follows the clamp: dragging on past max from 1.0 to 1.2 gives 1.0 again,
        // and nothing is reported.
        setValue(v);
        bounceValue();
        if (getValue() != before) notifyValueChanged();
        if (isDirty()) invalid();
    }
    return kMouseEventHandled;
}

// One step is a whole gesture: with max 1, 0.95 + 0.1 is clamped to 1.0 and reported. A further
// step up reports no change but still begins and ends an edit.
void CKnob::stepValue(float delta) {
    beginEdit();
    const float before = getValue();
    setValue(before + delta);
    bounceValue();
    if (getValue() != before) notifyValueChanged();
    if (isDirty()) invalid();
    endEdit();
}

bool CKnob::onWheel(const CPoint&, const float& distance, const long& buttons) {
    // A distance that is infinite or NaN is refused before it can reach the value.
    if (!mouseEnabled || !std::isfinite(distance)) return false;
    const float step = (buttons & kShift) ? 0.1f * wheelInc : wheelInc;
    stepValue(distance * step);
    // True even when the value is already at its limit, so the frame does not pass the wheel to a
    // view beneath.
    return true;
}

long CKnob::onKeyDown(CKeyCode& key) {
    if (!mouseEnabled) return kKeyNotHandled;
    float direction = 0.0f;
    if (key.virt == kKeyUp || key.virt == kKeyRight) direction = 1.0f;
    else if (key.virt == kKeyDown || key.virt == kKeyLeft) direction = -1.0f;
    else return kKeyNotHandled;
    // Shift makes the step ten times finer, as with the wheel: 0.01 for the default increment of
    // 0.1.
    const float step = (key.modifier & kModifierShift) ? 0.1f * wheelInc : wheelInc;
    stepValue(direction * step);
    return kKeyHandled;
}
