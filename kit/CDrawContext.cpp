/*
 * Draws rectangles, text and images into a pixel surface that the caller owns. Fills and blits cut
 * their area down to the clip rectangle, which setClipRect keeps inside the surface, so the pixel
 * loops need no bounds check of their own. Colours and font stay set until changed, so they must
 * be set before the call that uses them.
 */
#include "kit/CDrawContext.h"

#include "kit/Compositing.h"

CDrawContext::CDrawContext(PixelImage& target) : surface(target), clipRect(target.bounds()) {}

CDrawContext::~CDrawContext() = default;

void CDrawContext::setClipRect(const CRect& clip) {
    clipRect = clip;
    clipRect.bound(surface.bounds());
}

void CDrawContext::setFont(const CFontDesc* desc, CCoord size, int style) {
    if (desc) {
        font.setName(desc->getName().c_str());
        font.setSize(desc->getSize());
        font.setStyle(desc->getStyle());
    }
    if (size > 0) font.setSize(size);
    if (style >= 0) font.setStyle(style);
}

void CDrawContext::fillRect(const CRect& r) {
    CRect area = r;
    area.bound(clipRect);
    const uint8_t src[4] = {fillColor.red, fillColor.green, fillColor.blue, fillColor.alpha};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) compositing::blendOver(surface.pixel(x, y), src, 255);
}

// The side strips leave out the rows already filled by the top and bottom strips, so a translucent
// frame colour is not blended twice at the corners. fillRect reads fillColor, hence the swap and
// the restore.
void CDrawContext::drawRect(const CRect& r) {
    if (r.isEmpty()) return;
    const CColor saved = fillColor;
    fillColor = frameColor;
    fillRect({r.left, r.top, r.right, r.top + 1});
    if (r.height() > 1) fillRect({r.left, r.bottom - 1, r.right, r.bottom});
    fillRect({r.left, r.top + 1, r.left + 1, r.bottom - 1});
    if (r.width() > 1) fillRect({r.right - 1, r.top + 1, r.right, r.bottom - 1});
    fillColor = saved;
}

void CDrawContext::drawString(const char* utf8, const CRect& box, bool opaque, CHoriTxtAlign align) {
    if (opaque) fillRect(box);
    fonts::drawText(surface, clipRect, font, fontColor, utf8, box, align);
}

CCoord CDrawContext::getStringWidth(const char* utf8) { return fonts::textWidth(font, utf8); }

void CDrawContext::blit(const PixelImage& source, const CRect& dest, CPoint sourceOffset, uint8_t opacity,
                        const CColor* keyColour) {
    if (opacity == 0 || source.empty()) return;
    CRect area = dest;
    area.bound(clipRect);
    // Keep only destination pixels whose source pixel exists.
    const int dx = sourceOffset.x - dest.left; // source x = destination x + dx
    const int dy = sourceOffset.y - dest.top;
    // Example: dest.left 10, offset 30 and a source 50 wide give dx 20, so x stays within -20 to
    // 30 and source x within 0 to 50, ends excluded.
    area.bound({-dx, -dy, source.width() - dx, source.height() - dy});
    for (int y = area.top; y < area.bottom; ++y) {
        const uint8_t* s = source.pixel(area.left + dx, y + dy);
        uint8_t* d = surface.pixel(area.left, y);
        for (int x = area.left; x < area.right; ++x, s += 4, d += 4) {
            // The key match compares red, green and blue only; alpha plays no part.
            if (keyColour && s[0] == keyColour->red && s[1] == keyColour->green && s[2] == keyColour->blue) continue;
            compositing::blendOver(d, s, opacity);
        }
    }
}
