#pragma once
// Drawing into a premultiplied RGBA surface (the frame's own image), clipped
// to a clip rectangle. Colours are straight alpha; every operation composites
// with the rule of Compositing.h. Coordinates are the surface's pixels.
//
// Thread: whichever thread owns the surface (the frame's user-interface
// thread). Allocates nothing except when text faces are first loaded.
#include "kit/CColor.h"
#include "kit/CFontDesc.h"
#include "kit/CRect.h"
#include "kit/FontEngine.h"
#include "kit/PixelImage.h"

class CDrawContext {
public:
    explicit CDrawContext(PixelImage& surface);
    ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    PixelImage& getSurface() { return surface; }

    // The clip is always within the surface.
    void setClipRect(const CRect& clip);
    CRect getClipRect() const { return clipRect; }
    void resetClipRect() { clipRect = surface.bounds(); }

    void setFillColor(CColor c) { fillColor = c; }
    CColor getFillColor() const { return fillColor; }
    void setFrameColor(CColor c) { frameColor = c; }
    CColor getFrameColor() const { return frameColor; }
    void setFontColor(CColor c) { fontColor = c; }
    CColor getFontColor() const { return fontColor; }

    // Copies the description; size 0 keeps the font's size, style -1 its style.
    void setFont(const CFontDesc* font, CCoord size = 0, int style = -1);
    const CFontDesc& getFont() const { return font; }

    void fillRect(const CRect& r);
    void drawRect(const CRect& r); // one-pixel outline in the frame colour
    void drawString(const char* utf8, const CRect& box, bool opaque = false, CHoriTxtAlign align = kCenterText);
    CCoord getStringWidth(const char* utf8);

    // Composites the straight-alpha `source` region starting at `sourceOffset`
    // into `dest`, at `opacity` 0..255, skipping source pixels equal to
    // `*keyColour` when it is given. Parts of `dest` outside the clip, or whose
    // source pixel lies outside the source image, are left untouched.
    void blit(const PixelImage& source, const CRect& dest, CPoint sourceOffset, uint8_t opacity,
              const CColor* keyColour = nullptr);

private:
    PixelImage& surface;
    CRect clipRect;
    CColor fillColor = kWhiteCColor;
    CColor frameColor = kBlackCColor;
    CColor fontColor = kWhiteCColor;
    CFontDesc font;
};
