/*
 * Shows the selected entry of a list and lets the user pick another from a pop-up that the frame
 * runs as its modal view. openPopup() creates the pop-up, which takes its geometry once from
 * popupLayout() and then handles mouse and keys itself. A choice goes back through close() to
 * chooseEntry(), which stores the value and tells the listener. The popup pointer marks the open
 * state: it blocks a second pop-up and selects the clicked bitmap in draw().
 */
#include "kit/COptionMenu.h"

#include <algorithm>
#include <cstring>

#include "kit/CFrame.h"

namespace {
// The pop-up's own colours: an opaque panel that reads over any skin.
constexpr CColor kPopupPanel{32, 36, 44, 255};
constexpr CColor kPopupBorder{96, 104, 120, 255};
constexpr CColor kPopupHighlight{70, 82, 104, 255};
// popupLayout() adds the whole margin to the text width while the pop-up indents by half of it, so
// 3 of the 6 pixels lie left of the text.
constexpr int kCellMargin = 6;
} // namespace

// The pop-up list: a modal view covering the frame while it is open.
class COptionMenuPopup : public CView {
public:
    // The layout is a snapshot: later changes to the entries do not reach it. With nothing
    // selected getCurrentIndex() gives -1, and the highlight starts at entry 0.
    COptionMenuPopup(COptionMenu& owner, const CRect& frameBounds)
        : CView(frameBounds), menu(owner), layout(owner.popupLayout(frameBounds)),
          highlighted(std::max(0L, owner.getCurrentIndex())) {}

    void draw(CDrawContext* context) override {
        const CRect saved = context->getClipRect();
        CRect clip = saved;
        // bound() changes clip in place, so the separate saved copy is needed to restore the
        // context at the end.
        context->setClipRect(clip.bound(layout.area));
        context->setFillColor(kPopupPanel);
        context->fillRect(layout.area);
        context->setFrameColor(kPopupBorder);
        context->drawRect(layout.area);
        context->setFont(&menu.font);
        // Alpha is forced to 255, so a menu with a translucent font colour still gets opaque text
        // in the list.
        context->setFontColor(CColor{menu.fontColor.red, menu.fontColor.green, menu.fontColor.blue, 255});
        for (int i = 0; i < layout.count; ++i) {
            const CRect cell = layout.cell(i);
            if (i == highlighted) {
                context->setFillColor(kPopupHighlight);
                context->fillRect(cell);
            }
            CRect text = cell;
            text.left += kCellMargin / 2;
            context->drawString(menu.getEntry(i), text, false, kLeftText);
        }
        context->setClipRect(saved);
        setDirty(false);
    }

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override {
        if (!(buttons & kLButton)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        const int index = layout.hit(where);
        // A press inside the panel that hits no cell passes both tests and leaves the list open.
        if (index >= 0) close(index);
        else if (!layout.area.pointInside(where)) close(-1);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

    CMouseEventResult onMouseMoved(CPoint& where, const long&) override {
        const int index = layout.hit(where);
        // Off the cells the index is negative and the last highlight stays, so Return still
        // chooses that entry.
        if (index >= 0 && index != highlighted) {
            highlighted = index;
            invalid();
        }
        return kMouseEventHandled;
    }

    long onKeyDown(CKeyCode& key) override {
        const int last = layout.count - 1;
        int next = highlighted;
        switch (key.virt) {
        case kKeyEscape: close(-1); return kKeyHandled;
        case kKeyReturn:
        case kKeyEnter:
        case kKeySpace: close(highlighted); return kKeyHandled;
        case kKeyUp: next = highlighted - 1; break;
        case kKeyDown: next = highlighted + 1; break;
        // Left and Right move by layout.rows entries: with 10 rows, Right goes from entry 3 to 13.
        case kKeyLeft: next = highlighted - layout.rows; break;
        case kKeyRight: next = highlighted + layout.rows; break;
        case kKeyHome: next = 0; break;
        case kKeyEnd: next = last; break;
        default: return kKeyHandled; // modal: other keys go nowhere
        }
        // Steps past either end stop at the first or last entry: with 25 entries, 20 + 10 becomes
        // 24. The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow.
        next = std::clamp(next, 0, std::max(0, last));
        if (next != highlighted) {
            highlighted = next;
            invalid();
        }
        return kKeyHandled;
    }

    int getHighlighted() const { return highlighted; }

private:
    // Leaves the frame first, then reports the choice (index -1: cancelled).
    void close(int index) {
        // Both are copied to locals because setModalView(nullptr) takes this view out of the
        // frame, and no member is read after that. popupClosed() runs before chooseEntry(), so a
        // listener already sees the menu as closed.
        CFrame* f = frame;
        COptionMenu& owner = menu; // the frame keeps this view alive while it dispatches
        owner.popupClosed();
        if (f) f->setModalView(nullptr);
        if (index >= 0) owner.chooseEntry(index);
    }

    COptionMenu& menu;
    optionmenu::PopupLayout layout;
    int highlighted;
};

COptionMenu::COptionMenu(const CRect& rect, CControlListener* l, long t, CBitmap* bitmap, CBitmap* clicked, long s)
    : CControl(rect, l, t, bitmap), backgroundWhenClicked(clicked), style(s) {
    // Stored directly because setValue() ignores values outside 0..1.
    value.store(-1.0f, std::memory_order_relaxed); // no entry until a value arrives
    setDirty(false);
    if (backgroundWhenClicked) backgroundWhenClicked->remember();
}

COptionMenu::~COptionMenu() {
    // An open pop-up holds a reference to this menu, so it has to leave the frame before the menu
    // is gone.
    if (popup && frame) frame->setModalView(nullptr);
    if (backgroundWhenClicked) backgroundWhenClicked->forget();
}

bool COptionMenu::isTypeOf(const char* className) const {
    return (className && std::strcmp(className, "COptionMenu") == 0) || CControl::isTypeOf(className);
}

void COptionMenu::setValue(float v) {
    if (optionmenu::acceptsValue(v)) CControl::setValue(v);
}

bool COptionMenu::addEntry(const char* text, long index) {
    const std::string entry = text ? text : "";
    // An index at or past the end appends just as -1 does: with 3 entries, both 3 and 7 append.
    if (index < 0 || index >= long(entries.size())) entries.push_back(entry);
    else entries.insert(entries.begin() + index, entry);
    return true;
}

bool COptionMenu::removeEntry(long index) {
    if (index < 0 || index >= long(entries.size())) return false;
    // The value is not adjusted. As it stands for k / n, the selection can shift with the count:
    // 0.5 is entry 2 of 4 but entry 1 of 2.
    entries.erase(entries.begin() + index);
    return true;
}

void COptionMenu::removeAllEntry() { entries.clear(); }

const char* COptionMenu::getEntry(long index) const {
    if (index < 0 || index >= long(entries.size())) return nullptr;
    // The pointer refers to the stored string, so it is good only until the entries change.
    return entries[size_t(index)].c_str();
}

long COptionMenu::getCurrentIndex() const { return optionmenu::entryForValue(getValue(), int(entries.size())); }

void COptionMenu::chooseEntry(long index) {
    if (index < 0 || index >= long(entries.size())) return;
    beginEdit();
    // The index was checked above, so the base setter is called without the range test: entry 1 of
    // 4 passes 0.25.
    CControl::setValue(optionmenu::valueForEntry(int(index), int(entries.size())));
    invalid();
    notifyValueChanged();
    endEdit();
}

// Transfers the three properties to the menu's own font and does not keep desc; null leaves the
// font as it is.
void COptionMenu::setFont(CFontDesc* desc) {
    if (desc) {
        font.setName(desc->getName().c_str());
        font.setSize(desc->getSize());
        font.setStyle(desc->getStyle());
    }
}

void COptionMenu::draw(CDrawContext* context) {
    CBitmap* bitmap = (popup && backgroundWhenClicked) ? backgroundWhenClicked : background;
    if (bitmap) {
        if (transparency) bitmap->drawTransparent(context, size);
        else bitmap->draw(context, size);
    } else if (backColor.alpha != 0) {
        context->setFillColor(backColor);
        context->fillRect(size);
    }
    if (const char* text = getEntry(getCurrentIndex())) {
        context->setFont(&font);
        context->setFontColor(fontColor);
        context->setFillColor(backColor);
        context->drawString(text, size, !textTransparency && !bitmap, horiAlign);
    }
    setDirty(false);
}

// Asks for cells at least as wide as the menu and 4 pixels higher than the font size, 16 for the
// default size of 12. A text 90 pixels wide asks for 96.
optionmenu::PopupLayout COptionMenu::popupLayout(const CRect& frameBounds) {
    int widest = size.width();
    for (const std::string& e : entries) widest = std::max(widest, fonts::textWidth(font, e.c_str()) + kCellMargin);
    return optionmenu::layoutPopup(int(entries.size()), widest, font.getSize() + 4, size, frameBounds);
}

bool COptionMenu::openPopup() {
    if (!frame || entries.empty() || popup) return false;
    auto* view = new COptionMenuPopup(*this, frame->getViewSize());
    // This pointer holds no reference of its own; close() resets it through popupClosed().
    popup = view;
    frame->setModalView(view);
    view->forget(); // the frame holds it now
    invalid();
    return true;
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, const long& buttons) {
    if (!mouseEnabled || !(buttons & kLButton)) return kMouseEventNotHandled;
    openPopup();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

long COptionMenu::onKeyDown(CKeyCode& key) {
    if (!mouseEnabled || (key.virt != kKeyReturn && key.virt != kKeyEnter && key.virt != kKeySpace))
        return kKeyNotHandled;
    // The key counts as handled only if a list opened, whereas a left press is consumed either
    // way.
    return openPopup() ? kKeyHandled : kKeyNotHandled;
}
