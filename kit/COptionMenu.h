#pragma once
// A menu of text entries showing the selected one. The value follows the
// contract of OptionMenuModel.h (entry k of n is k / n; values outside 0..1
// are ignored). A left click (or Return, Enter or Space) opens a pop-up
// list over the frame; an entry is chosen by a click or by the arrow keys and
// Return/Enter, which sets the value to index / count and tells the listener;
// Escape or a click outside the list cancels.
//
// Drawing of the closed menu: the background bitmap (or the back colour),
// then the selected entry's text in the menu's font and font colour; with no
// entry selected, no text.
#include <string>
#include <vector>

#include "kit/CColor.h"
#include "kit/CControl.h"
#include "kit/CFontDesc.h"
#include "kit/FontEngine.h"
#include "kit/OptionMenuModel.h"

class COptionMenu : public CControl {
public:
    COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background = nullptr,
                CBitmap* backgroundWhenClicked = nullptr, long style = 0);
    ~COptionMenu() override;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    long onKeyDown(CKeyCode& key) override;

    // Any thread; ignored outside 0..1.
    void setValue(float value) override;

    // index -1 appends; otherwise the entry is inserted before `index`.
    bool addEntry(const char* text, long index = -1);
    bool removeEntry(long index);
    void removeAllEntry();
    long getNbEntries() const { return long(entries.size()); }
    const char* getEntry(long index) const;
    // The selected entry, or -1 (no entries, or no value set yet).
    long getCurrentIndex() const;
    // Selects an entry as if chosen in the pop-up (value, listener, edit).
    void chooseEntry(long index);

    void setFont(CFontDesc* font);
    const CFontDesc& getFont() const { return font; }
    void setFontColor(CColor c) { fontColor = c; }
    CColor getFontColor() const { return fontColor; }
    void setBackColor(CColor c) { backColor = c; }
    CColor getBackColor() const { return backColor; }
    void setTextTransparency(bool transparent) { textTransparency = transparent; }
    bool getTextTransparency() const { return textTransparency; }
    void setHoriAlign(CHoriTxtAlign align) { horiAlign = align; }

    // The pop-up: open over the frame (no-op without a frame or entries).
    bool openPopup();
    bool isPopupOpen() const { return popup != nullptr; }
    // The layout the pop-up uses inside the frame of the given size.
    optionmenu::PopupLayout popupLayout(const CRect& frameBounds);

private:
    friend class COptionMenuPopup;
    void popupClosed() { popup = nullptr; }

    std::vector<std::string> entries;
    CFontDesc font{"Arial", 12, kNormalFace};
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    bool textTransparency = false;
    CHoriTxtAlign horiAlign = kCenterText;
    CBitmap* backgroundWhenClicked;
    long style;
    CView* popup = nullptr;
};
