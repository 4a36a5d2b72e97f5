#pragma once
// The fallback faces carried inside the module: DejaVu Sans and DejaVu Sans
// Bold (Bitstream Vera licence, from Debian's fonts-dejavu-core).
#include <cstddef>
#include <cstdint>

namespace fonts {

struct EmbeddedFace {
    const uint8_t* data;
    size_t size;
    const char* name;
};

EmbeddedFace embeddedFace(bool bold);

} // namespace fonts
