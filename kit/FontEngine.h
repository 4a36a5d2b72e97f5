#pragma once
// Text rendering with FreeType, identical on every platform.
//
// A face is looked up by the font's name in the system's font folders (file
// names such as "verdana.ttf", "Verdana_Bold.ttf", checked against the face's
// own family name and bold flag). When the named face is not installed, the
// kit's embedded DejaVu Sans (or DejaVu Sans Bold for the bold style) is used,
// so a machine without the face renders the same pixels on Linux and Windows.
//
// Thread: user-interface threads; faces are cached under a mutex. Allocates.
#include <string>

#include "kit/CColor.h"
#include "kit/CFontDesc.h"
#include "kit/CRect.h"
#include "kit/PixelImage.h"

enum CHoriTxtAlign { kLeftText = 0, kCenterText = 1, kRightText = 2 };

namespace fonts {

// Reference-counted start-up of the font engine (the kit's shared graphics
// start-up); the last release frees every cached face.
void acquire();
void release();

// With false, only the embedded faces are used (reproducible test images).
void setSystemFontsEnabled(bool enabled);

// Where the face for `font` comes from: a file path or "embedded:DejaVuSans".
std::string faceSource(const CFontDesc& font);

// Advance width of the UTF-8 text in pixels.
int textWidth(const CFontDesc& font, const char* utf8);

// Draws UTF-8 text into a premultiplied surface, vertically centred in `box`
// and aligned horizontally, clipped to `clip`.
void drawText(PixelImage& surface, const CRect& clip, const CFontDesc& font, CColor colour, const char* utf8,
              const CRect& box, CHoriTxtAlign align);

} // namespace fonts
