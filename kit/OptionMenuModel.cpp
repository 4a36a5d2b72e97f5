/*
 * Converts between values and menu entries, and computes the grid of the pop-up list.
 * layoutPopup() settles the grid once; cell() and hit() then read it with the same column-first
 * numbering, so a change to one needs the matching change in the other.
 */
#include "kit/OptionMenuModel.h"

#include <algorithm>

namespace optionmenu {

bool acceptsValue(float v) { return v >= 0.0f && v <= 1.0f; }

int entryForValue(float v, int count) {
    if (count <= 0 || !acceptsValue(v)) return -1;
    // Adding 0.5 before truncating rounds to the nearest entry. With 4 entries, 0.6 gives 2.9 and
    // so entry 2, while 0.9 gives 4.1, which the cap brings back from 4 to 3.
    const int k = int(float(count) * v + 0.5f);
    return std::min(k, count - 1);
}

float valueForEntry(int index, int count) {
    if (count <= 0) return 0.0f;
    return float(index) / float(count);
}

CRect PopupLayout::cell(int index) const {
    if (index < 0 || index >= count || rows <= 0) return {};
    const int col = index / rows, row = index % rows;
    const int x = area.left + kPadding + col * cellWidth;
    const int y = area.top + kPadding + row * cellHeight;
    return {x, y, x + cellWidth, y + cellHeight};
}

int PopupLayout::hit(CPoint where) const {
    if (rows <= 0 || cellWidth <= 0 || cellHeight <= 0) return -1;
    const int x = where.x - area.left - kPadding, y = where.y - area.top - kPadding;
    // Tested before dividing, because integer division truncates towards zero and a point just
    // left of or above the cells would land in column or row 0.
    if (x < 0 || y < 0) return -1;
    const int col = x / cellWidth, row = y / cellHeight;
    if (col >= columns || row >= rows) return -1;
    const int index = col * rows + row;
    // The last column may be partly filled, so a point inside the grid can still be past the last
    // entry.
    return index < count ? index : -1;
}

PopupLayout layoutPopup(int count, int cellWidth, int cellHeight, const CRect& anchor, const CRect& bounds) {
    PopupLayout l;
    l.count = std::max(0, count);
    l.cellHeight = std::max(1, std::min(cellHeight, bounds.height() - 2 * PopupLayout::kPadding));
    const int maxRows = std::max(1, (bounds.height() - 2 * PopupLayout::kPadding) / l.cellHeight);
    // Both divisions round up. Five entries with room for 4 rows need 2 columns; the rows are then
    // recomputed as 3, which evens out the columns instead of leaving 4 and 1.
    l.columns = std::max(1, (l.count + maxRows - 1) / maxRows);
    l.rows = std::max(1, (l.count + l.columns - 1) / l.columns);
    const int widthForCells = std::max(l.columns, bounds.width() - 2 * PopupLayout::kPadding);
    l.cellWidth = std::max(1, std::min(cellWidth, widthForCells / l.columns));
    const int w = l.columns * l.cellWidth + 2 * PopupLayout::kPadding;
    const int h = l.rows * l.cellHeight + 2 * PopupLayout::kPadding;

    int left = anchor.left, top = anchor.bottom;
    if (top + h > bounds.bottom) top = anchor.top - h;      // above the menu
    if (top < bounds.top) top = bounds.bottom - h;           // or as low as it fits
    top = std::max(top, bounds.top);
    if (left + w > bounds.right) left = bounds.right - w;
    left = std::max(left, bounds.left);
    l.area = {left, top, left + w, top + h};
    return l;
}

} // namespace optionmenu
