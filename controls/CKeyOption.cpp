#include "controls/CKeyOption.h"

#include "engine/ParameterIndex.h"

namespace {
constexpr int kCell = 10;          // glyph cell width
constexpr int kCellHeight = 12;
constexpr int kDigitRow = 12;
constexpr int kSharpColumn = 70;
constexpr int kLastDigit = 8;      // digits 1..8 on the sheet
constexpr int kLetter[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6}; // C D E F G A B
constexpr bool kSharp[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
} // namespace

CKeyOption::CKeyOption(const CRect& rect, CControlListener* l, CBitmap* glyphSheet)
    : COptionMenu(rect, l, parameterIndex::keyOrigin, glyphSheet) {}

GlyphRun<3> CKeyOption::glyphsFor(long index, CPoint topLeft) {
    GlyphRun<3> run;
    if (index < 0) return run;
    const int s = int(index % 12);
    const long octaveGlyph = index / 12 + 1; // entries start at octave 2, the sheet's second digit
    // A natural's two glyphs sit 4 pixels further right, centring the shorter name.
    CRect cell(CPoint(topLeft.x + (kSharp[s] ? 38 : 42), topLeft.y + 2), kCell, kCellHeight);
    run.add({kCell * kLetter[s], 0}, cell, 255);
    cell.offset(6, 0);
    if (octaveGlyph < kLastDigit) run.add({kCell * int(octaveGlyph), kDigitRow}, cell, 255);
    if (kSharp[s]) {
        cell.offset(6, -1);
        run.add({kSharpColumn, 0}, cell, 255);
    }
    return run;
}

void CKeyOption::draw(CDrawContext* context) {
    const long index = getCurrentIndex();
    if (index >= 0 && background) glyphsFor(index, size.topLeft()).draw(*background, context);
    setDirty(false);
}
