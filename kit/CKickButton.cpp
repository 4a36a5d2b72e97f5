/*
 * Turns a completed click into a short pulse of the value, max and then min. The press opens an
 * edit gesture and the release closes it; in between only the displayed image changes, not the
 * value. Because of that, the handlers call invalid() themselves to get a redraw.
 */
#include "kit/CKickButton.h"

#include <cstring>

CKickButton::CKickButton(const CRect& rect, CControlListener* l, long t, CCoord imageHeight, CBitmap* bitmap,
                         const CPoint& off)
    : CControl(rect, l, t, bitmap), heightOfOneImage(imageHeight), offset(off) {}

bool CKickButton::isTypeOf(const char* className) const {
    return (className && std::strcmp(className, "CKickButton") == 0) || CControl::isTypeOf(className);
}

void CKickButton::draw(CDrawContext* context) {
    if (background) {
        // Example: with images 20 high and offset y 0, the released image starts at row 0 and the
        // pressed one at row 20.
        const CPoint source{offset.x, offset.y + (showPressed ? heightOfOneImage : 0)};
        if (transparency) background->drawTransparent(context, size, source);
        else background->draw(context, size, source);
    }
    setDirty(false);
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const long& buttons) {
    if (!mouseEnabled || !(buttons & kLButton)) return kMouseEventNotHandled;
    beginEdit();
    pressed = true;
    showPressed = size.pointInside(where);
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const long& buttons) {
    if (!pressed) return kMouseEventNotHandled;
    const bool over = (buttons & kLButton) && size.pointInside(where);
    if (over != showPressed) {
        showPressed = over;
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint& where, const long&) {
    if (!pressed) return kMouseEventNotHandled;
    // Cleared before the listener is called, so isPressed() is already false in its callbacks.
    pressed = false;
    showPressed = false;
    if (size.pointInside(where)) {
        // The listener is told after each setValue; a single call at the end would show it only
        // min.
        setValue(vmax);
        notifyValueChanged();
    }
    setValue(vmin);
    notifyValueChanged();
    invalid();
    endEdit();
    return kMouseEventHandled;
}
