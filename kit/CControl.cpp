/*
 * Holds the value handling that controls share: limiting, reset to default, edit gestures and the
 * redraw test. drawnBits keeps the bit pattern of the value last drawn, and isDirty() compares it
 * with the current one, so a bare store to the value is enough to request a redraw.
 */
#include "kit/CControl.h"

#include <cmath>
#include <cstring>

#include "kit/CFrame.h"

namespace {
// Comparing bits lets an unchanged NaN count as equal to itself.
uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
} // namespace

static_assert(std::atomic<float>::is_always_lock_free, "control values must be lock-free");

CControl::CControl(const CRect& rect, CControlListener* l, long t, CBitmap* bitmap)
    : CView(rect), listener(l), tag(t), drawnBits(bitsOf(0.0f)) {
    if (bitmap) setBackground(bitmap);
}

void CControl::draw(CDrawContext* context) {
    CView::draw(context);
    setDirty(false);
}

bool CControl::isTypeOf(const char* className) const {
    return (className && std::strcmp(className, "CControl") == 0) || CView::isTypeOf(className);
}

void CControl::bounceValue() {
    float v = getValue();
    // NaN fails both range comparisons, so it is tested by name and becomes the minimum.
    if (std::isnan(v) || v < vmin) v = vmin;
    else if (v > vmax) v = vmax;
    value.store(v, std::memory_order_relaxed);
}

bool CControl::checkDefaultValue(long buttons) {
    // An exact match: 17 resets the value, but 25, with shift added, does not.
    if (buttons != (kLButton | kControl)) return false;
    setValue(defaultValue);
    notifyValueChanged();
    return true;
}

void CControl::beginEdit() {
    if (listener) listener->controlBeginEdit(this);
    if (frame) frame->beginEdit(tag);
}

void CControl::endEdit() {
    // Reverse of beginEdit(), so the listener's gesture encloses the frame's.
    if (frame) frame->endEdit(tag);
    if (listener) listener->controlEndEdit(this);
}

void CControl::setDirty(bool dirty) {
    CView::setDirty(dirty);
    const uint32_t bits = bitsOf(getValue());
    // The complement can't equal the current pattern, so isDirty() turns true even with the value
    // unchanged.
    drawnBits.store(dirty ? ~bits : bits, std::memory_order_relaxed);
}

bool CControl::isDirty() const {
    return drawnBits.load(std::memory_order_relaxed) != bitsOf(getValue()) || CView::isDirty();
}

void CControl::notifyValueChanged() {
    if (listener) listener->valueChanged(this);
}
