#include "controls/CRangeOption.h"

#include <cmath>

#include "engine/ParameterIndex.h"

namespace {
constexpr int kDigitWidth = 16;
constexpr int kDigitHeight = 32;
constexpr int kStep = 14;         // from the units cell to the tens cell
} // namespace

CRangeOption::CRangeOption(const CRect& rect, CControlListener* l)
    : COptionMenu(rect, l, parameterIndex::range), editor(dynamic_cast<EditorContext*>(l)) {}

GlyphRun<2> CRangeOption::glyphsFor(long index, CPoint topLeft) {
    const float span = (index >= 0 && index < kRangeEntryCount) ? kRangeSpans[index] / 2.0f : 0.0f;
    int n = int(std::fabs(span) + 0.5f);
    // One digit sits 6 pixels right of a units digit, centred in the box.
    CRect cell(CPoint(topLeft.x + (n < 10 ? 12 : 18), topLeft.y + 4), kDigitWidth, kDigitHeight);
    GlyphRun<2> run;
    do {
        run.add({kDigitWidth * (n % 10), 0}, cell, 255);
        cell.offset(-kStep, 0);
        n /= 10;
    } while (n != 0 && run.count < 2);
    return run;
}

void CRangeOption::draw(CDrawContext* context) {
    const long index = getCurrentIndex();
    CBitmap* digits = editor ? editor->contextDigitStrip() : nullptr;
    if (index >= 0 && digits) {
        glyphsFor(index, size.topLeft()).draw(*digits, context);
    } else if (getBackColor().alpha != 0) {
        // The kit's menu without an entry: its back colour and no text.
        context->setFillColor(getBackColor());
        context->fillRect(size);
    }
    setDirty(false);
}
