#pragma once
// CGlowLamp: the Input lamp. Its value is the glow level: it rises at once
// (setValue keeps only larger values, so the lamp holds its peak) and falls by
// 0.1 at each draw, which blends the lit-lamp bitmap at the level's opacity
// (255.9 x level, at most 255); at 0 or below nothing is drawn and the skin's
// unlit lamp shows. Levels above 1 count as 1 (fully lit), so a peak louder
// than full scale cannot keep the lamp lit for longer than a full-scale one.
// It ignores the mouse and never tells its listener anything.
// Thread: user-interface thread.
#include "kit/CControl.h"

class CGlowLamp : public CControl {
public:
    CGlowLamp(const CRect& size, CControlListener* listener, CBitmap* background);

    void setValue(float value) override;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;

    static constexpr float kFadePerDraw = 0.1f;
};
