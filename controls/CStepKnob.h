#pragma once
// CStepKnob: the pitch wheel (tag 0). It shows the engine's pitch wheel and,
// while the editor's caption fade is above zero, the version caption under
// the wheel's centre at that opacity.
#include "controls/CStepRotary.h"

class CStepKnob : public CStepRotary {
public:
    // background: the pointer strip (frames of frameHeight rows); wheelBitmap:
    // the 128-frame turning wheel, borrowed.
    CStepKnob(const CRect& size, CControlListener* listener, CBitmap* background, CBitmap* wheelBitmap,
              CCoord frameHeight);

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;

    static constexpr const char* kVersion = "4.10";
};
