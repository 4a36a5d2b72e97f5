#pragma once
// A knob drawn from a filmstrip: `subPixmaps` images of `heightOfOneImage`
// rows stacked in the background bitmap; the value picks image
// trunc((subPixmaps - 1) x normalised value + 0.5), limited to the strip.
// Mouse, wheel and keys as CKnob.
#include "kit/CKnob.h"

class CAnimKnob : public CKnob {
public:
    CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
              CBitmap* background, const CPoint& offset = {});
    // Images as tall as the view, as many as the bitmap holds.
    CAnimKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background, const CPoint& offset = {});

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;

    // The image the current value shows.
    long frameIndex() const;
    long getNumSubPixmaps() const { return subPixmaps; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage; }

private:
    long subPixmaps;
    CCoord heightOfOneImage;
};
