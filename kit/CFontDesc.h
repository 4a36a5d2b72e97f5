#pragma once
// A font request: face name, size in pixels (the em height) and style bits.
// The face is looked up by name when text is drawn (see FontEngine.h).
#include <string>

#include "kit/CRect.h"
#include "kit/CReferenceCounter.h"

enum CTxtFace { kNormalFace = 0, kBoldFace = 1, kItalicFace = 2, kUnderlineFace = 4 };

class CFontDesc : public CReferenceCounter {
public:
    CFontDesc(const char* name = "Arial", CCoord size = 12, int style = kNormalFace)
        : fontName(name ? name : ""), fontSize(size), fontStyle(style) {}

    const std::string& getName() const { return fontName; }
    CCoord getSize() const { return fontSize; }
    int getStyle() const { return fontStyle; }
    void setName(const char* name) { fontName = name ? name : ""; }
    void setSize(CCoord size) { fontSize = size; }
    void setStyle(int style) { fontStyle = style; }

private:
    std::string fontName;
    CCoord fontSize;
    int fontStyle;
};
