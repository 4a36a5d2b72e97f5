#pragma once
// The drag logic of a knob, without drawing: which mode a press starts,
// and the value each mouse position gives.
//
// Linear mode: moving up or right raises the value; 200 pixels (or 200 x the
// zoom factor with Shift) cover the full range, and pressing or releasing
// Shift mid-drag changes the sensitivity without a jump of the value.
// Circular mode: the value follows the pointer's angle around (radius, radius)
// of the knob; a drag never jumps across the gap at the bottom of the sweep.
// Relative circular mode: as circular, but the value moves by the change of
// angle from the press instead of jumping to the pressed angle.
#include "kit/CButtonState.h"
#include "kit/CRect.h"

struct KnobGeometry {
    float radius = 0.0f;          // pixels; the angle centre is (radius, radius)
    float startAngle = 0.0f;      // radians, mathematical orientation (y up); value min
    float rangeAngle = 0.0f;      // radians; negative sweeps clockwise on screen
    float zoomFactor = 1.0f;      // linear fine-mode divisor of the sensitivity
    float vmin = 0.0f;
    float vmax = 1.0f;
};

// Value at the point `local` (relative to the knob's top-left corner). Points
// in the gap outside the sweep give min in its half next to the start and max
// in its half next to the end.
float knobValueFromPoint(CPoint local, const KnobGeometry& geometry);

class KnobGesture {
public:
    static constexpr float kLinearPixels = 200.0f; // pixels for the full range

    // A press at `local` with `buttons` on a knob at `value` in `knobMode`.
    void begin(CPoint local, long buttons, float value, long knobMode, const KnobGeometry& geometry);
    // A move to `local`: false when ignored (left button not held, or the same
    // point again); otherwise sets `value` (not yet clamped) and returns true.
    bool move(CPoint local, long buttons, float& value);

    bool isLinear() const { return linear; }
    float coefficient() const { return coef; }

private:
    KnobGeometry geometry;
    bool linear = false;
    bool relative = false;
    CPoint firstPoint;
    CPoint lastPoint;
    bool hasLastPoint = false;
    float entryValue = 0.0f;
    float startValue = 0.0f;
    float relativeOrigin = 0.0f;
    float coef = 0.0f;
    long startButtons = 0;
};
