/*
 * Draws a two-image switch and flips its value on a left press or on Return, Enter or Space. Both
 * inputs go through toggle(), so the listener gets the same edit sequence either way.
 */
#include "kit/COnOffButton.h"

#include <cstring>

COnOffButton::COnOffButton(const CRect& rect, CControlListener* l, long t, CBitmap* bitmap, long s)
    : CControl(rect, l, t, bitmap), style(s) {}

bool COnOffButton::isTypeOf(const char* className) const {
    return (className && std::strcmp(className, "COnOffButton") == 0) || CControl::isTypeOf(className);
}

void COnOffButton::draw(CDrawContext* context) {
    if (background) {
        // When on, the source starts one view height down: a view 20 pixels high then reads from
        // bitmap row 20.
        const CPoint source{0, isOn() ? size.height() : 0};
        if (transparency) background->drawTransparent(context, size, source);
        else background->draw(context, size, source);
    }
    setDirty(false);
}

void COnOffButton::toggle() {
    beginEdit();
    // A value between the two ends counts as on, so 0.5 in a 0..1 range goes to vmin first.
    setValue(isOn() ? vmin : vmax);
    invalid();
    notifyValueChanged();
    endEdit();
}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, const long& buttons) {
    if (!mouseEnabled || !(buttons & kLButton)) return kMouseEventNotHandled;
    toggle();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

long COnOffButton::onKeyDown(CKeyCode& key) {
    if (!mouseEnabled || (key.virt != kKeyReturn && key.virt != kKeyEnter && key.virt != kKeySpace))
        return kKeyNotHandled;
    toggle();
    return kKeyHandled;
}
