#pragma once
// CKeyOption: the origin key menu (tag 8). The kit's option menu with its
// pop-up list and its value contract (entry k of n is k / n); the closed menu
// shows the selected key as letter, octave digit and, for a sharp, the sharp
// sign raised by a pixel (C2, F3#, C6), in glyphs from its background, the
// glyph sheet: letters C D E F G A B and the sharp in the row at y 0, digits
// 1 to 8 in the row at y 12, cells of 10 x 12.
// Entry i is the key i semitones above C2; the closed menu draws nothing
// without a selected entry (the glyph sheet is no picture to show).
// Thread: as the kit's option menu.
#include "controls/GlyphBlit.h"
#include "kit/COptionMenu.h"

class CKeyOption : public COptionMenu {
public:
    CKeyOption(const CRect& size, CControlListener* listener, CBitmap* glyphSheet);

    void draw(CDrawContext* context) override;

    // The glyphs of entry `index` (0 and up) for a menu at `topLeft`; an
    // octave past the sheet's digits is left out.
    static GlyphRun<3> glyphsFor(long index, CPoint topLeft);
};
