/*
 * Turns pointer positions into knob values, either by distance dragged or by angle around the
 * centre. begin() must run first: it fixes the mode for the whole drag and stores the reference
 * values that move() measures against. In the angular modes move() also carries startValue
 * forward, so each position is compared with the last accepted one and not with the press.
 */
#include "kit/KnobGesture.h"

#include <cmath>

#include "kit/VSTGUIEditorInterface.h"

namespace {
constexpr float kTwoPi = 6.2831853071795864f;

float rangeFor(long buttons, float zoomFactor) {
    return (buttons & kShift) ? KnobGesture::kLinearPixels * zoomFactor : KnobGesture::kLinearPixels;
}
} // namespace

float knobValueFromPoint(CPoint local, const KnobGeometry& g) {
    const float sweep = std::fabs(g.rangeAngle);
    if (!(sweep > 0.0f)) return g.vmin;
    const float dx = float(local.x) - g.radius;
    const float dy = g.radius - float(local.y);
    const float angle = std::atan2(dy, dx);
    // Angular distance from the start, measured in the sweep's direction.
    float d = (g.rangeAngle < 0.0f) ? g.startAngle - angle : angle - g.startAngle;
    // fmod keeps the sign of its dividend, so a negative distance is lifted by a full turn below;
    // the test against the sweep relies on d not being negative.
    d = std::fmod(d, kTwoPi);
    if (d < 0.0f) d += kTwoPi;
    float fraction;
    // With a sweep of 1.5 pi the gap is 0.5 pi wide: d = 1.6 pi lies 0.1 pi past the end, less
    // than half the gap, and gives 1; d = 1.9 pi gives 0.
    if (d <= sweep) fraction = d / sweep;
    else fraction = (d - sweep < (kTwoPi - sweep) * 0.5f) ? 1.0f : 0.0f;
    return g.vmin + fraction * (g.vmax - g.vmin);
}

void KnobGesture::begin(CPoint local, long buttons, float value, long knobMode, const KnobGeometry& g) {
    geometry = g;
    firstPoint = local;
    hasLastPoint = false;
    entryValue = value;
    startButtons = buttons;
    const bool alt = (buttons & kAlt) != 0;
    const bool circularMode = knobMode != VSTGUIEditorInterface::kLinearMode;
    // Alt swaps the mode for this drag: linear becomes circular, and either circular mode becomes
    // linear.
    linear = (buttons & kLButton) && ((knobMode == VSTGUIEditorInterface::kLinearMode && !alt) || (circularMode && alt));
    relative = !linear && knobMode == VSTGUIEditorInterface::kRelativCircularMode;
    coef = (g.vmax - g.vmin) / (linear ? rangeFor(buttons, g.zoomFactor) : kLinearPixels);
    if (relative) {
        startValue = value;
        // The gap between the pressed angle's value and the knob's own; move() subtracts it, so a
        // pointer still at the press point gives the value unchanged.
        relativeOrigin = knobValueFromPoint(local, g) - value;
    } else if (!linear) {
        startValue = knobValueFromPoint(local, g);
    }
}

bool KnobGesture::move(CPoint local, long buttons, float& value) {
    if (!(buttons & kLButton)) return false;
    if (hasLastPoint && local == lastPoint) return false;
    lastPoint = local;
    hasLastPoint = true;

    if (linear) {
        const float diff = float((firstPoint.y - local.y) + (local.x - firstPoint.x));
        if (buttons != startButtons) {
            const float newCoef = (geometry.vmax - geometry.vmin) / rangeFor(buttons, geometry.zoomFactor);
            // Moves the base so that the value is the same under both coefficients. With range 1,
            // zoom 10 and diff 100, coef drops from 0.005 to 0.0005; the base gains 0.45 and the
            // remaining 0.05 comes from diff, again 0.5 in all.
            entryValue += diff * (coef - newCoef);
            coef = newCoef;
            startButtons = buttons;
        }
        value = entryValue + diff * coef;
        return true;
    }

    float v = knobValueFromPoint(local, geometry);
    if (relative) v -= relativeOrigin;
    const float half = (geometry.vmax - geometry.vmin) * 0.5f;
    // A step of more than half the range means the pointer crossed the gap, so the value is held
    // at the end it came from: startValue 0.9 and v 0.1 in 0..1 give 1. startValue is not updated
    // then, which keeps the value held until the pointer returns to within half the range.
    if (startValue - v > half) v = geometry.vmax;
    else if (v - startValue > half) v = geometry.vmin;
    else startValue = v;
    value = v;
    return true;
}
