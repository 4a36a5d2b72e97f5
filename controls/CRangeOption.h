#pragma once
// CRangeOption: the Range menu (tag 6). The kit's option menu with its pop-up
// list and its value contract (entry k of n is k / n); the closed menu shows
// the selected entry's half-span (1, 2, 3, 4, 6, 12, 24) in the editor's
// digit glyphs, a one-digit number centred in the box. Without a selected
// entry, or without the editor's digit strip, it shows only its back colour
// (the editor makes it transparent), as the kit's menu does with no entry.
// Thread: as the kit's option menu.
#include "controls/EditorContext.h"
#include "controls/GlyphBlit.h"
#include "kit/COptionMenu.h"

class CRangeOption : public COptionMenu {
public:
    CRangeOption(const CRect& size, CControlListener* listener);

    void draw(CDrawContext* context) override;

    // The digits of entry `index` for a menu at `topLeft` (index outside the
    // Range entries: the number 0).
    static GlyphRun<2> glyphsFor(long index, CPoint topLeft);

private:
    EditorContext* editor;
};
