/*
 * Turns the control value into a decaying glow, raised by setValue and lowered by draw.
 */
#include "controls/CGlowLamp.h"

#include <cstring>

CGlowLamp::CGlowLamp(const CRect& rect, CControlListener* l, CBitmap* bitmap) : CControl(rect, l, 0, bitmap) {}

void CGlowLamp::setValue(float v) {
    if (v > 1.0f) v = 1.0f;
    if (v > getValue()) CControl::setValue(v); // NaN is never larger
}

bool CGlowLamp::isTypeOf(const char* className) const {
    return (className && std::strcmp(className, "CGlowLamp") == 0) || CControl::isTypeOf(className);
}

void CGlowLamp::draw(CDrawContext* context) {
    const float level = getValue();
    if (level > 0.0f) {
        const float opacity = 255.9f * level;
        if (background) background->drawAlphaBlend(context, size, {}, opacity >= 255.0f ? 255 : uint8_t(opacity));
        // The base setter is called directly because this class's own setValue ignores anything
        // not larger, so a fade through it would never lower the level.
        CControl::setValue(level - kFadePerDraw);
    }
    setDirty(false);
}
