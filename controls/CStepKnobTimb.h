#pragma once
// CStepKnobTimb: the formant wheel (tag 12). It shows the engine's formant
// wheel; it has no caption (the pitch wheel carries the window's one).
#include "controls/CStepRotary.h"

class CStepKnobTimb : public CStepRotary {
public:
    // As CStepKnob.
    CStepKnobTimb(const CRect& size, CControlListener* listener, CBitmap* background, CBitmap* wheelBitmap,
                  CCoord frameHeight);

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
};
