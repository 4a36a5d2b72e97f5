#pragma once
// PNG decoding and encoding with libpng. Decoded images are 8-bit RGBA with
// straight alpha, whatever the file's colour type or bit depth.
// Allocates; not for the audio thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/PixelImage.h"

namespace png {

// False (and an empty image) when the bytes are not a readable PNG.
bool decode(const uint8_t* bytes, size_t size, PixelImage& out);

// Encodes a straight-alpha RGBA image.
bool encode(const PixelImage& straight, std::vector<uint8_t>& out);
bool writeFile(const PixelImage& straight, const std::string& path);

} // namespace png
