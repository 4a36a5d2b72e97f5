/*
 * Builds a stereo pass-through effect with one parameter and an editor that shows it on a
 * filmstrip knob. The editor draws both bitmaps in its constructor and keeps them until its
 * destructor, so reopening the window reuses them. A value set on the effect is stored there and
 * posted to the editor, whose idle() moves it to the knob. A drag travels the other way, through
 * valueChanged() and setParameterAutomated().
 */
#include "tests/kit/window/KitTestEffect.h"

#include "kit/CFrame.h"

namespace kittest {
namespace {

// A diagonal colour gradient with a caption drawn by the kit's text engine.
CBitmap* makeBackground() {
    PixelImage image(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) image.set(x, y, {uint8_t(x), uint8_t(40 + y), uint8_t((x + y) / 2), 255});
    CDrawContext context(image);
    CFontDesc font("Verdana", 14, kBoldFace);
    context.setFont(&font);
    context.setFontColor({240, 230, 200, 255});
    context.drawString("Kit", CRect(70, 20, 150, 60));
    return new CBitmap(std::move(image));
}

// kFrames solid squares of rising brightness with a dark marker row.
CBitmap* makeStrip() {
    const int side = kKnobRect.width();
    PixelImage image(side, side * int(kFrames));
    for (int f = 0; f < kFrames; ++f)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Brightness climbs by 25 a frame, from 0 in frame 0 to 250 in frame 10. A twelfth
                // frame would need 275 and wrap to 19 in a uint8_t.
                const uint8_t level = uint8_t(25 * f);
                const bool marker = y == side / 2 && x < side / 2;
                image.set(x, f * side + y, marker ? CColor{0, 0, 0, 255} : CColor{level, level, 255, 255});
            }
    return new CBitmap(std::move(image));
}

} // namespace

KitTestEditor::KitTestEditor(KitTestEffect* owner) : AEffGUIEditor(owner) {
    background = makeBackground();
    strip = makeStrip();
    rect = {0, 0, int16_t(kHeight), int16_t(kWidth)};
}

KitTestEditor::~KitTestEditor() {
    close();
    background->forget();
    strip->forget();
}

bool KitTestEditor::open(void* parent) {
    AEffGUIEditor::open(parent);
    setKnobMode(kLinearMode);
    frame = new CFrame(CRect(0, 0, kWidth, kHeight), parent, this);
    frame->setBackground(background);
    knob = new CAnimKnob(kKnobRect, this, 0, kFrames, kKnobRect.height(), strip);
    knob->setValue(effect->getParameter(0));
    frame->addView(knob);
    return true;
}

void KitTestEditor::close() {
    // Once the knob is null, idle() still consumes a posted value but shows nothing. Nothing is
    // lost, because open() reads the effect's current parameter into the new knob.
    knob = nullptr;
    AEffGUIEditor::close();
}

void KitTestEditor::setParameter(int32_t index, float v) {
    if (index != 0) return;
    // The value goes in before the flag. The release store pairs with the acquire exchange in
    // idle(), so a reader that sees the flag also sees this value or a newer one.
    postedValue.store(v, std::memory_order_relaxed);
    valuePosted.store(true, std::memory_order_release);
}

void KitTestEditor::idle() {
    if (valuePosted.exchange(false, std::memory_order_acquire) && knob)
        knob->setValue(postedValue.load(std::memory_order_relaxed));
    AEffGUIEditor::idle();
}

void KitTestEditor::valueChanged(CControl* control) {
    effect->setParameterAutomated(int32_t(control->getTag()), control->getValue());
}

KitTestEffect::KitTestEffect(VstHostCallback host) : AudioEffectX(host, 1, 1) {
    setUniqueID(0x4B697454); // "KitT"
    setNumInputs(2);
    setNumOutputs(2);
    new KitTestEditor(this); // registers itself as this effect's editor
    setFlag(effFlagsHasEditor, true);
    setFlag(effFlagsCanReplacing, true);
}

void KitTestEffect::setParameter(int32_t index, float v) {
    if (index != 0) return;
    value.store(v, std::memory_order_relaxed);
    if (editor) editor->setParameter(index, v);
}

float KitTestEffect::getParameter(int32_t index) { return index == 0 ? value.load(std::memory_order_relaxed) : 0.0f; }

void KitTestEffect::processReplacing(float** inputs, float** outputs, int32_t frames) {
    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i];
}

} // namespace kittest
