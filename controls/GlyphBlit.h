#pragma once
// One glyph copied from a glyph sheet: where it comes from in the sheet, the
// cell it fills on screen and the opacity it is blended with. The controls
// compute their glyph runs as lists of these, apart from drawing them.
#include <cstdint>

#include "kit/CBitmap.h"
#include "kit/CRect.h"

struct GlyphBlit {
    CPoint source;       // top-left corner of the glyph in the sheet
    CRect cell;          // destination in frame coordinates
    uint8_t opacity = 255;
};

// A short run of glyphs, drawn in order (later ones on top where cells overlap).
template <int Capacity>
struct GlyphRun {
    GlyphBlit glyphs[Capacity];
    int count = 0;

    void add(CPoint source, const CRect& cell, uint8_t opacity) {
        if (count < Capacity) glyphs[count++] = {source, cell, opacity};
    }
    void draw(const CBitmap& sheet, CDrawContext* context) const {
        for (int i = 0; i < count; ++i) sheet.drawAlphaBlend(context, glyphs[i].cell, glyphs[i].source, glyphs[i].opacity);
    }
};
