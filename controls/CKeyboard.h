#pragma once
// CKeyboard: the four-octave keyboard display (tag 5). It paints marks over
// the keyboard picture of the skin: a highlight on every key held on the MIDI
// input and on the constant key of the constant mode, a dot on the origin key
// (on top of a highlight). It handles no input; its value is stored only.
//
// The listener must be the editor (an EditorContext), which gives the origin
// and constant parameters and the engine's held-key flags; without it, or
// while it has no engine, nothing is drawn.
// Thread: user-interface thread; the held-key flags are loaded relaxed.
#include "controls/EditorContext.h"
#include "kit/CControl.h"

class CKeyboard : public CControl {
public:
    // background gives the control its size and is not drawn; blackKeys: the
    // black-key row; highlight and origin: 7 x 38 sprites, white-key sprite in
    // rows 0..23, black-key sprite in rows 24..37. The three are retained.
    CKeyboard(const CRect& size, CControlListener* listener, CBitmap* background, CBitmap* blackKeys,
              CBitmap* highlight, CBitmap* origin);
    ~CKeyboard() override;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;

private:
    CBitmap* highlightBitmap;
    CBitmap* blackKeysBitmap;
    CBitmap* originBitmap;
    EditorContext* editor;
};
