/*
 * Fills a pixel image from a resource, PNG bytes or ready pixels, and leaves all drawing to the
 * context's blit, varying only the opacity and the key colour.
 */
#include "kit/CBitmap.h"

#include <utility>

#include "kit/PngCodec.h"
#include "kit/ResourceStore.h"

CBitmap::CBitmap(long id) : resourceID(id) {
    resources::ResourceBytes bytes;
    // The range test comes before the narrowing to int. A number outside 1 to 65535 or a failed
    // lookup leaves the image empty.
    if (id > 0 && id <= 0xFFFF && resources::findPng(int(id), bytes)) png::decode(bytes.data, bytes.size, pixels);
}

CBitmap::CBitmap(const uint8_t* png, size_t size) { png::decode(png, size, pixels); }

CBitmap::CBitmap(PixelImage straightPixels) : pixels(std::move(straightPixels)) {}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) const {
    if (context) context->blit(pixels, rect, offset, 255);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset) const {
    if (context) context->blit(pixels, rect, offset, 255, &transparentColor);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset,
                             unsigned char opacity) const {
    if (context) context->blit(pixels, rect, offset, opacity);
}
