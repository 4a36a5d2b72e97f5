/*
 * Draws the state of the keys as sprites over a picture it does not paint itself. Each draw reads
 * the origin and constant parameters and the held-key flags afresh through the editor, so nothing
 * about the keys is stored here. Paint order matters: white-key marks, then the black-key row,
 * then black-key marks.
 */
#include "controls/CKeyboard.h"

#include <atomic>
#include <cstring>

#include "controls/KeyboardLayout.h"
#include "engine/AudioEngine.h"
#include "engine/ParameterIndex.h"

// draw indexes keyHeld with layout key numbers and no bounds check, so the two counts must agree.
static_assert(keyboard::kKeys == kKeyCount, "one held-key flag per on-screen key");

namespace {
void retain(CBitmap* b) {
    if (b) b->remember();
}
void release(CBitmap* b) {
    if (b) b->forget();
}
} // namespace

CKeyboard::CKeyboard(const CRect& rect, CControlListener* l, CBitmap* bitmap, CBitmap* blackKeys,
                     CBitmap* highlight, CBitmap* origin)
    : CControl(rect, l, parameterIndex::keyboard, bitmap), highlightBitmap(highlight), blackKeysBitmap(blackKeys),
      originBitmap(origin), editor(dynamic_cast<EditorContext*>(l)) {
    // Each bitmap kept here takes one reference that the destructor gives back; null is accepted
    // for all three.
    retain(highlightBitmap);
    retain(blackKeysBitmap);
    retain(originBitmap);
}

CKeyboard::~CKeyboard() {
    release(highlightBitmap);
    release(blackKeysBitmap);
    release(originBitmap);
}

bool CKeyboard::isTypeOf(const char* className) const {
    return (className && std::strcmp(className, "CKeyboard") == 0) || CControl::isTypeOf(className);
}

void CKeyboard::draw(CDrawContext* context) {
    AudioEngine* engine = editor ? editor->contextEngine() : nullptr;
    // Returning here leaves the dirty flag as it was, unlike a finished draw.
    if (!engine) return;
    const int origin = keyboard::originKey(editor->contextParameter(parameterIndex::keyOrigin));
    const int constant = keyboard::constantKey(editor->contextParameter(parameterIndex::keyConstant),
                                               editor->contextParameter(parameterIndex::constantOn));
    // A constant key of -1 (mode off, or a value outside the keyboard) equals no key index, so it
    // needs no test of its own.
    auto marked = [&](int key) { return key == constant || engine->keyHeld[key].load(std::memory_order_relaxed) != 0; };
    auto mark = [&](const keyboard::Key& key, CCoord width, CCoord height, CCoord spriteTop) {
        const CRect cell(CPoint(size.left + key.x, size.top), width, height);
        if (highlightBitmap && marked(key.index)) highlightBitmap->drawAlphaBlend(context, cell, {0, spriteTop}, 255);
        if (originBitmap && key.index == origin) originBitmap->drawAlphaBlend(context, cell, {0, spriteTop}, 255);
    };

    for (int i = 0; i < keyboard::kWhiteKeys; ++i)
        mark(keyboard::whiteKey(i), keyboard::kWhiteWidth, keyboard::kWhiteHeight, 0);
    // The black keys cover every white-key highlight.
    if (blackKeysBitmap)
        blackKeysBitmap->draw(context, CRect(CPoint(size.left + keyboard::kBlackRowLeft, size.top),
                                             blackKeysBitmap->getWidth(), blackKeysBitmap->getHeight()));
    for (int j = 0; j < keyboard::kBlackKeys; ++j)
        mark(keyboard::blackKey(j), keyboard::kBlackWidth, keyboard::kBlackHeight, keyboard::kBlackSpriteTop);
    setDirty(false);
}
