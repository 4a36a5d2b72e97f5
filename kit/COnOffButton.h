#pragma once
// A two-state switch. A left click toggles the value between min (off) and
// max (on) and tells the listener at once. Any value other than min counts as
// on. Drawing: the upper image (rows 0 .. height-1 of the bitmap) when off,
// the lower one (the next view-height rows) when on.
#include "kit/CControl.h"

class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background, long style = 0);

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    long onKeyDown(CKeyCode& key) override;

    bool isOn() const { return getValue() != vmin; }
    long getStyle() const { return style; }

private:
    void toggle();
    long style;
};
