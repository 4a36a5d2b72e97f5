#pragma once
// CStepRotary: the large wheel control. Its value (0..1) is the wheel's
// target, changed by the mouse exactly as the kit knob does it: a plain drag
// is linear (200 pixels for the full range, 500 with Shift, switching without
// a jump), an Alt-drag follows the pointer's angle and never jumps the gap at
// the bottom, Control-click resets to 0.5, the scroll wheel and the arrow
// keys step by 0.1 (0.01 with Shift).
//
// The picture shows what the engine does with the target: the pointer on the
// scale ring at the target, the turning wheel at the engine's current
// position, a glow marker at the snapped target while Snap is on, and the
// shift of the current position in semitones. CStepKnob and CStepKnobTimb
// choose the engine fields; this class draws them.
//
// The listener must be the editor (an EditorContext); with any other listener,
// or while the editor has no engine, the wheel draws nothing and stays dirty.
// Thread: user-interface thread (values may be set from any thread, as for
// every kit control). The engine fields are loaded relaxed, without a lock.
#include <cstdint>

#include "controls/EditorContext.h"
#include "kit/CKnob.h"

class CStepRotary : public CKnob {
public:
    CStepRotary(const CRect& size, CControlListener* listener, long tag, CBitmap* background);

    // The kit knob's drag; every move counts as handled.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* className) const override;

protected:
    // One wheel's engine fields, loaded once per draw.
    struct WheelState {
        float position;       // current position, 0.5 = no shift; may lie outside 0..1
        float target;         // snapped target
        bool snap;
        float rangeSemitones; // span of the scale
    };

    // Pointer, turning wheel, snap marker and readout.
    void drawLayers(CDrawContext* context, const WheelState& state);

    CBitmap* wheelBitmap = nullptr;   // borrowed: the editor keeps it alive
    EditorContext* editor = nullptr;  // the listener, when it is the editor
    int32_t frameCount = 97;          // frames of the pointer strip (the background)
    int32_t frameHeight = 0;          // height of one pointer frame
};
