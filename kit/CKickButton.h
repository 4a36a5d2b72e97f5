#pragma once
// A momentary button. While a press is held the button shows its pressed
// image (the lower one) as long as the pointer is over it. On release over
// the button the listener hears the value max (1) and then min (0); a release
// elsewhere reports only min. Each completed click is thus one report of 1.
#include "kit/CControl.h"

class CKickButton : public CControl {
public:
    CKickButton(const CRect& size, CControlListener* listener, long tag, CCoord heightOfOneImage, CBitmap* background,
                const CPoint& offset = {});

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;

    bool isPressed() const { return pressed; }

private:
    CCoord heightOfOneImage;
    CPoint offset;
    bool pressed = false;
    bool showPressed = false;
};
