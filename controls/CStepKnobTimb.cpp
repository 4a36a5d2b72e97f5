/*
 * Gives the shared wheel drawing the formant fields of the engine, with the same range in
 * semitones that the pitch wheel uses.
 */
#include "controls/CStepKnobTimb.h"

#include <atomic>
#include <cstring>

#include "engine/AudioEngine.h"
#include "engine/ParameterIndex.h"

CStepKnobTimb::CStepKnobTimb(const CRect& rect, CControlListener* l, CBitmap* bitmap, CBitmap* wheel,
                             CCoord height)
    : CStepRotary(rect, l, parameterIndex::formantWheel, bitmap) {
    wheelBitmap = wheel;
    frameHeight = height;
    // Overrides the base constructor's inset of 3.
    setInsetValue(0);
}

bool CStepKnobTimb::isTypeOf(const char* className) const {
    return (className && std::strcmp(className, "CStepKnobTimb") == 0) || CStepRotary::isTypeOf(className);
}

void CStepKnobTimb::draw(CDrawContext* context) {
    AudioEngine* engine = editor ? editor->contextEngine() : nullptr;
    // drawLayers uses editor unchecked, so this return must come first; it also leaves the dirty
    // flag uncleared.
    if (!engine) return;
    constexpr auto relaxed = std::memory_order_relaxed;
    drawLayers(context, {engine->formantPosition.load(relaxed), engine->formantTarget.load(relaxed),
                         engine->snapFormant.load(relaxed) != 0, engine->rangeSemitones.load(relaxed)});
    setDirty(false);
}
