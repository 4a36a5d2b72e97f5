/*
 * Feeds the pitch wheel's engine fields to the shared wheel drawing and then lays a fading caption
 * over it. The value and mouse handling stay in the base classes.
 */
#include "controls/CStepKnob.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/AudioEngine.h"
#include "engine/ParameterIndex.h"

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
constexpr CColor kCaptionColour{164, 174, 184, 255};
const CRect kCaptionBox(53, 160, 213, 185); // inside the control
} // namespace

CStepKnob::CStepKnob(const CRect& rect, CControlListener* l, CBitmap* bitmap, CBitmap* wheel, CCoord height)
    : CStepRotary(rect, l, parameterIndex::pitchWheel, bitmap) {
    wheelBitmap = wheel;
    frameHeight = height;
    // Replaces the inset of 3 that the CStepRotary constructor has just set.
    setInsetValue(0);
}

bool CStepKnob::isTypeOf(const char* className) const {
    return (className && std::strcmp(className, "CStepKnob") == 0) || CStepRotary::isTypeOf(className);
}

void CStepKnob::draw(CDrawContext* context) {
    AudioEngine* engine = editor ? editor->contextEngine() : nullptr;
    // Past this return editor is known to be non-null, which drawLayers and the fade below rely
    // on.
    if (!engine) return;
    drawLayers(context, {engine->pitchPosition.load(relaxed), engine->pitchTarget.load(relaxed),
                         engine->snapPitch.load(relaxed) != 0, engine->rangeSemitones.load(relaxed)});

    // The fade is the editor's count; anything above 255 is fully opaque.
    const int32_t fade = std::clamp<int32_t>(editor->contextCaptionFade(), 0, 255);
    // The clamp comes before the narrowing to 8 bits because 256 would wrap to 0 there; at 0 the
    // text is skipped altogether.
    if (fade > 0) {
        CFontDesc font("Arial", 9, kBoldFace);
        context->setFont(&font);
        CColor colour = kCaptionColour;
        colour.alpha = uint8_t(fade);
        context->setFontColor(colour);
        char caption[32];
        std::snprintf(caption, sizeof caption, "version: %s", kVersion);
        CRect box = kCaptionBox;
        box.offset(size.left, size.top);
        context->drawString(caption, box, false, kCenterText);
    }
    setDirty(false);
}
