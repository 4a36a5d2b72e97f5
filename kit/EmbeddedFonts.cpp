#include "kit/EmbeddedFonts.h"

// Generated at build time: the two font files as read-only data.
#include "EmbeddedFontData.inc"

namespace fonts {

EmbeddedFace embeddedFace(bool bold) {
    if (bold)
        return {dejaVuSansBold_begin, size_t(dejaVuSansBold_end - dejaVuSansBold_begin), "DejaVuSansBold"};
    return {dejaVuSans_begin, size_t(dejaVuSans_end - dejaVuSans_begin), "DejaVuSans"};
}

} // namespace fonts
