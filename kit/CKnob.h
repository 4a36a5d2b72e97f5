#pragma once
// A rotary control. Mouse: a press begins an edit (Control-click resets to the
// default value instead), a drag changes the value as KnobGesture describes
// in the frame editor's knob mode (Alt swaps linear and circular), the
// release ends the edit. Wheel and arrow keys step by the wheel increment
// (a tenth of it with Shift). The listener hears every change.
// Drawing: the background at its offset, then a handle line (or the handle
// bitmap) at the value's angle.
#include "kit/CColor.h"
#include "kit/CControl.h"
#include "kit/KnobGesture.h"

class CKnob : public CControl {
public:
    CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CBitmap* handle,
          const CPoint& offset = {});
    ~CKnob() override;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    long onKeyDown(CKeyCode& key) override;

    // Value at a point in frame coordinates, by angle.
    float valueFromPoint(const CPoint& where) const;

    void setHandleBitmap(CBitmap* bitmap);
    CBitmap* getHandleBitmap() const { return handleBitmap; }
    void setInsetValue(CCoord inset) { this->inset = inset; }
    CCoord getInsetValue() const { return inset; }
    void setColorHandle(CColor c) { colorHandle = c; }
    CColor getColorHandle() const { return colorHandle; }
    void setColorShadowHandle(CColor c) { colorShadowHandle = c; }
    CColor getColorShadowHandle() const { return colorShadowHandle; }
    void setRadius(float r) { radius = r; }
    float getRadius() const { return radius; }
    void setStartAngle(float a) { startAngle = a; }
    float getStartAngle() const { return startAngle; }
    void setRangeAngle(float a) { rangeAngle = a; }
    float getRangeAngle() const { return rangeAngle; }
    void setZoomFactor(float z) { zoomFactor = z; }
    float getZoomFactor() const { return zoomFactor; }
    const CPoint& getOffset() const { return offset; }

protected:
    KnobGeometry geometry() const;
    // Applies a step and tells the listener; the wheel and the arrow keys.
    void stepValue(float delta);

    CPoint offset;
    CBitmap* handleBitmap = nullptr;
    CCoord inset = 3;
    CColor colorHandle{255, 255, 255, 255};
    CColor colorShadowHandle{127, 127, 127, 255};
    float radius;
    float startAngle;
    float rangeAngle;
    float zoomFactor = 2.5f;

private:
    KnobGesture gesture;
    bool dragging = false;
};
