// The plug-in's artwork as this module carries it: each resource of the
// script loads by number and equals its PNG file pixel for pixel (nothing
// truncated, padded or misnumbered by the embedding).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kit/CBitmap.h"
#include "kit/PngCodec.h"

namespace {

// A resource number and the path of the PNG it must match. The path is opened as it stands, so a
// relative one depends on the working directory.
struct Entry {
    int number;
    const char* file;
};
const Entry kEntries[] = {
#include "ArtworkEntries.inc"
};

// Takes the size from a seek to the end, then expects one read to deliver exactly that many bytes,
// hence the binary mode. A missing file or a short read gives false; an empty file gives true with
// no bytes.
bool readFile(const char* path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    out.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const bool ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    return ok;
}

TEST(ArtworkEmbedding, EveryResourceEqualsItsFile) {
    ASSERT_GT(sizeof kEntries / sizeof kEntries[0], 0u);
    for (const Entry& e : kEntries) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(readFile(e.file, bytes)) << e.file;
        PixelImage fromFile;
        ASSERT_TRUE(png::decode(bytes.data(), bytes.size(), fromFile)) << e.file;
        CBitmap* bitmap = new CBitmap(long(e.number));
        ASSERT_TRUE(bitmap->isLoaded()) << "resource " << e.number;
        const PixelImage& embedded = bitmap->getPixels();
        ASSERT_EQ(embedded.width(), fromFile.width()) << e.number;
        ASSERT_EQ(embedded.height(), fromFile.height()) << e.number;
        // Four bytes per pixel. The size checks above must come first, so that both buffers hold n
        // bytes when compared.
        const size_t n = size_t(embedded.width()) * size_t(embedded.height()) * 4;
        EXPECT_TRUE(std::equal(embedded.bytes(), embedded.bytes() + n, fromFile.bytes())) << e.number;
        bitmap->forget();
    }
}

TEST(ArtworkEmbedding, TheEditorSizeComesFromSkin101) {
    CBitmap* skin = new CBitmap(101);
    EXPECT_EQ(skin->getWidth(), 656);
    EXPECT_EQ(skin->getHeight(), 392);
    skin->forget();
}

} // namespace
