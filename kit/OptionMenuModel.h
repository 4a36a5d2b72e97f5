#pragma once
// The option menu's value contract and the geometry of its pop-up list,
// without drawing.
//
// Value contract: with n entries, entry k is the value k / n. A value v in
// 0..1 selects entry trunc(n v + 0.5), capped at n - 1; values outside 0..1
// (and NaN) are not accepted and leave the selection as it was.
#include "kit/CRect.h"

namespace optionmenu {

bool acceptsValue(float v);
// The entry v selects, or -1 with no entries or an unacceptable value.
int entryForValue(float v, int count);
float valueForEntry(int index, int count);

// Entries in columns, top to bottom then left to right, inside a padding.
struct PopupLayout {
    CRect area;          // the whole list, within the bounds it was made for
    int columns = 0;
    int rows = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int count = 0;
    static constexpr int kPadding = 2;

    CRect cell(int index) const;
    int hit(CPoint where) const; // the entry under the point, or -1
};

// A list of `count` cells of the wanted size placed under `anchor` (or above
// it, or shifted) so that it lies within `bounds`; columns are added until
// every column fits the height, and cells narrowed until the columns fit the
// width.
PopupLayout layoutPopup(int count, int cellWidth, int cellHeight, const CRect& anchor, const CRect& bounds);

} // namespace optionmenu
