/*
 * Turns the knob's value into an image number and copies that band of rows from the background
 * strip.
 */
#include "kit/CAnimKnob.h"

#include <cmath>
#include <cstring>

CAnimKnob::CAnimKnob(const CRect& rect, CControlListener* l, long t, long images, CCoord imageHeight, CBitmap* bitmap,
                     const CPoint& off)
    : CKnob(rect, l, t, bitmap, nullptr, off), subPixmaps(images > 0 ? images : 1), heightOfOneImage(imageHeight) {
    inset = 0;
}

// A bitmap 1240 rows high in a view of 40 rows gives 31 images. A null bitmap or a view without
// height counts as 1, which also avoids a division by zero.
CAnimKnob::CAnimKnob(const CRect& rect, CControlListener* l, long t, CBitmap* bitmap, const CPoint& off)
    : CAnimKnob(rect, l, t,
                (bitmap && rect.height() > 0) ? bitmap->getHeight() / rect.height() : 1, rect.height(), bitmap, off) {}

bool CAnimKnob::isTypeOf(const char* className) const {
    return (className && std::strcmp(className, "CAnimKnob") == 0) || CKnob::isTypeOf(className);
}

long CAnimKnob::frameIndex() const {
    const float span = vmax - vmin;
    const float v = getValue();
    if (!(span != 0.0f) || std::isnan(v)) return 0;
    // With 31 images and a range of 0 to 1, value 0.5 gives 15.5, so image 15; value 0.99 gives
    // 30.2, limited to 30 below.
    const double position = double(subPixmaps - 1) * (double(v) - vmin) / span + 0.5;
    // Written as a negation so that a NaN position also gives image 0 and does not reach the cast.
    if (!(position > 0.0)) return 0;
    if (position >= double(subPixmaps - 1)) return subPixmaps - 1;
    return long(position);
}

void CAnimKnob::draw(CDrawContext* context) {
    if (background) {
        const CPoint source{offset.x, offset.y + CCoord(frameIndex()) * heightOfOneImage};
        if (transparency) background->drawTransparent(context, size, source);
        else background->draw(context, size, source);
    }
    setDirty(false);
}
