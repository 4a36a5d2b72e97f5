/*
 * Fetches the panel as pixels from a plug-in and judges it against stored PNGs. requestPanel lends
 * the plug-in a buffer through dispatch and hands back the filled image; matchesReference then
 * either stores that image as the new reference or compares it pixel by pixel, writing the
 * picture, and a difference picture where the sizes agree, on a mismatch. differingPixels compares
 * two images in memory and touches no files. An empty image stands for a refused request.
 */
#include "tests/editor/PanelPicture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "kit/PngCodec.h"
#include "vst/host/PluginLibrary.h"

namespace {

bool updatingReferences() {
    const char* v = std::getenv("SONDREL_UPDATE_REFERENCES");
    return v && std::strcmp(v, "1") == 0;
}

// A file that cannot be opened and one that does not decode both give false, so a damaged
// reference is reported as a missing one.
bool readPng(const std::string& path, PixelImage& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return png::decode(bytes.data(), bytes.size(), out);
}

// The largest single channel difference, alpha included, not the sum: (10, 0, 0, 255) against (7,
// 5, 0, 255) gives 5. Widening to int keeps the subtraction from wrapping.
int channelDifference(const uint8_t* a, const uint8_t* b) {
    int worst = 0;
    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
    return worst;
}

PixelImage differenceImage(const PixelImage& reference, const PixelImage& actual) {
    PixelImage diff(reference.width(), reference.height());
    for (int y = 0; y < diff.height(); ++y)
        for (int x = 0; x < diff.width(); ++x) {
            const int d = channelDifference(reference.pixel(x, y), actual.pixel(x, y));
            if (d == 0) {
                const uint8_t* p = reference.pixel(x, y);
                // Dividing by 12 instead of 3 leaves a quarter of the average brightness: white
                // becomes 765 / 12 = 63, so the red pixels stand out.
                const uint8_t grey = uint8_t((int(p[0]) + p[1] + p[2]) / 12);
                diff.set(x, y, {grey, grey, grey, 255});
            } else {
                // The base of 96 keeps a difference of 1 visible as 97; the cap is needed from 160
                // on, where the sum would no longer fit a byte.
                diff.set(x, y, {uint8_t(std::min(255, 96 + d)), 0, 0, 255});
            }
        }
    return diff;
}

} // namespace

PixelImage requestPanel(PluginInstance& plugin, int idlePeriods, int32_t extraFlags, float pitchPosition,
                        float formantPosition) {
    EditorSnapshot request;
    request.stride = 4 * 656;
    request.bufferSize = request.stride * 392;
    request.idlePeriods = idlePeriods;
    request.flags = kSnapshotEmbeddedFonts | extraFlags;
    request.pitchPosition = pitchPosition;
    request.formantPosition = formantPosition;
    PixelImage picture(656, 392);
    // The request only borrows this memory, so the picture has to live until dispatch returns,
    // with its rows packed 2624 bytes apart as the stride says.
    request.pixels = picture.bytes();
    const intptr_t answer = plugin.dispatch(effVendorSpecific, kEditorSnapshotIndex, kEditorSnapshotValue, &request);
    EXPECT_EQ(answer, 1) << "the panel request was refused";
    EXPECT_EQ(request.width, 656);
    EXPECT_EQ(request.height, 392);
    if (answer != 1) return PixelImage();
    return picture;
}

long differingPixels(const PixelImage& a, const PixelImage& b) {
    // Differing sizes give the larger pixel count: 10 x 10 against 10 x 20 is 200.
    if (a.width() != b.width() || a.height() != b.height()) return long(std::max(a.width() * a.height(), b.width() * b.height()));
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += std::memcmp(a.pixel(x, y), b.pixel(x, y), 4) != 0;
    return n;
}

testing::AssertionResult matchesReference(const PixelImage& picture, const std::string& name) {
    const std::string referencePath = std::string(SONDREL_EDITOR_REFERENCE_DIR) + "/" + name + ".png";
    // Tested before update mode, so a refused request cannot replace a good reference.
    if (picture.empty()) return testing::AssertionFailure() << name << ": no picture";
    if (updatingReferences()) {
        if (!png::writeFile(picture, referencePath))
            return testing::AssertionFailure() << "cannot write " << referencePath;
        return testing::AssertionSuccess();
    }
    PixelImage reference;
    const std::string base = std::string(SONDREL_EDITOR_OUTPUT_DIR) + "/" + name;
    if (!readPng(referencePath, reference)) {
        png::writeFile(picture, base + ".actual.png");
        return testing::AssertionFailure() << "no reference " << referencePath << " (picture written to " << base
                                           << ".actual.png; SONDREL_UPDATE_REFERENCES=1 makes it the reference)";
    }
    // The loop below reads the reference at the picture's coordinates, so unequal sizes have to
    // end here.
    if (reference.width() != picture.width() || reference.height() != picture.height()) {
        png::writeFile(picture, base + ".actual.png");
        return testing::AssertionFailure() << name << ": " << picture.width() << " x " << picture.height()
                                           << ", reference " << reference.width() << " x " << reference.height();
    }
    long count = 0;
    int worst = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int d = channelDifference(reference.pixel(x, y), picture.pixel(x, y));
            if (d == 0) continue;
            if (count++ == 0) firstX = x, firstY = y;
            worst = std::max(worst, d);
        }
    if (count == 0) return testing::AssertionSuccess();
    png::writeFile(picture, base + ".actual.png");
    png::writeFile(differenceImage(reference, picture), base + ".diff.png");
    return testing::AssertionFailure() << name << ": " << count << " pixels differ (first at " << firstX << ", "
                                       << firstY << ", largest channel difference " << worst << "); see " << base
                                       << ".actual.png and " << base << ".diff.png";
}
