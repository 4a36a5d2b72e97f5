#pragma once
// A decoded image, reference-counted (remember/forget), with straight alpha.
// Loading decodes a PNG (from the module's resources by number, or from
// bytes); a bitmap that failed to load is empty and draws nothing.
//
// Drawing copies the source region starting at `offset` into the destination
// rectangle `rect` of the context, clipped to the context's clip and to the
// source image:
//   draw            composites with the bitmap's own alpha (opaque pixels copy);
//   drawTransparent the same, but leaves out pixels of the transparent colour
//                   (magenta 255, 0, 255 unless set otherwise);
//   drawAlphaBlend  composites with the alpha multiplied by opacity / 255.
// Thread: loading anywhere; drawing on the thread that owns the context.
#include <cstddef>
#include <cstdint>

#include "kit/CColor.h"
#include "kit/CDrawContext.h"
#include "kit/CRect.h"
#include "kit/CReferenceCounter.h"
#include "kit/PixelImage.h"

class CBitmap : public CReferenceCounter {
public:
    explicit CBitmap(long resourceID);         // PNG resource of this module
    CBitmap(const uint8_t* png, size_t size);  // PNG bytes
    explicit CBitmap(PixelImage straightPixels);

    long getResourceID() const { return resourceID; }
    bool isLoaded() const { return !pixels.empty(); }
    CCoord getWidth() const { return pixels.width(); }
    CCoord getHeight() const { return pixels.height(); }
    const PixelImage& getPixels() const { return pixels; }

    void setTransparentColor(CColor c) { transparentColor = c; }
    CColor getTransparentColor() const { return transparentColor; }

    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = {}) const;
    void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset = {}) const;
    void drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset = {},
                        unsigned char opacity = 128) const;

private:
    ~CBitmap() override = default;

    long resourceID = -1;
    PixelImage pixels;
    CColor transparentColor = kMagentaCColor;
};
