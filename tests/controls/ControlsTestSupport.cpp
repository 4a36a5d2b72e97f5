/*
 * Renders controls in a headless window and checks the pictures pixel by pixel against stored PNGs
 * or the bare skin. A test adds its views to the fixture's frame, render draws the window and cuts
 * out one rectangle, and matchesReference either stores that picture or loads the reference and
 * hands both to samePicture. A mismatch leaves the actual picture and a difference image on disk.
 * The system font switch belongs to no fixture object, so TearDown has to turn it on again after
 * SetUp has turned it off.
 */
#include "tests/controls/ControlsTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "kit/Compositing.h"
#include "kit/FontEngine.h"
#include "kit/PngCodec.h"

namespace {

std::string describe(CColor c) {
    std::ostringstream s;
    s << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", " << int(c.alpha) << ")";
    return s.str();
}

// Unset, empty and "0" mean compare; any other value, even "no", means write.
bool updating() {
    const char* v = std::getenv("SONDREL_UPDATE_REFERENCES");
    return v && *v && std::string(v) != "0";
}

// Returns false for a file that cannot be opened as well as for one that does not decode, so
// matchesReference reports both as a missing reference.
bool readPng(const std::string& path, PixelImage& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return png::decode(bytes.data(), bytes.size(), out);
}

// The reference dimmed to a grey quarter, with every differing pixel in red
// (brighter for a larger difference), so that a person sees where and how much.
PixelImage differenceImage(const PixelImage& reference, const PixelImage& actual) {
    // The result has the size of actual. Where actual reaches beyond the reference, the missing
    // pixels count as transparent black.
    PixelImage out(actual.width(), actual.height());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const CColor a = actual.at(x, y);
            const bool inside = x < reference.width() && y < reference.height();
            const CColor r = inside ? reference.at(x, y) : CColor{0, 0, 0, 0};
            const int d = std::max({std::abs(a.red - r.red), std::abs(a.green - r.green), std::abs(a.blue - r.blue),
                                    std::abs(a.alpha - r.alpha)});
            if (d == 0) {
                // A twelfth of the sum is a quarter of the mean: white gives 765 / 12 = 63.
                const uint8_t grey = uint8_t((r.red + r.green + r.blue) / 12);
                out.set(x, y, {grey, grey, grey, 255});
            } else {
                // Starting at 128 keeps a difference of 1 visible (129); from 127 upwards the red
                // stays at 255.
                out.set(x, y, {uint8_t(std::min(255, 128 + d)), 0, 0, 255});
            }
        }
    return out;
}

} // namespace

FakeEditor::FakeEditor() { knobMode = kLinearMode; }

void WindowFixture::SetUp() {
    // Only the embedded faces: the caption is the same on every machine.
    fonts::setSystemFontsEnabled(false);
    useSkin(5);
}

void WindowFixture::TearDown() {
    // The views go while the editor and a derived fixture's artwork still exist; derived members
    // are destroyed before the frame.
    frame.removeAll();
    fonts::setSystemFontsEnabled(true);
}

void WindowFixture::useSkin(int entry) {
    Artwork skin(art::kSkins[entry]);
    frame.setBackground(skin.get());
}

PixelImage WindowFixture::render(const CRect& rect) {
    frame.redraw();
    // skinOnly copies the skin's pixels unconverted, so both sides of a comparison have to be in
    // straight alpha.
    const PixelImage straight = compositing::toStraightAlpha(frame.getImage());
    PixelImage out(rect.width(), rect.height());
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x) out.set(x, y, straight.at(rect.left + x, rect.top + y));
    return out;
}

PixelImage WindowFixture::skinOnly(const CRect& rect) {
    PixelImage out(rect.width(), rect.height());
    const PixelImage& skin = frame.getBackground()->getPixels();
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x) out.set(x, y, skin.at(rect.left + x, rect.top + y));
    return out;
}

::testing::AssertionResult samePicture(const PixelImage& a, const PixelImage& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return ::testing::AssertionFailure() << "size " << a.width() << " x " << a.height() << " against "
                                             << b.width() << " x " << b.height();
    // Counting goes on after the first mismatch, but its text is built just once, for the first in
    // row order.
    int differing = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.at(x, y) == b.at(x, y)) && differing++ == 0)
                first = "at " + std::to_string(x) + "," + std::to_string(y) + ": " + describe(a.at(x, y)) +
                        " against " + describe(b.at(x, y));
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, first " << first;
}

::testing::AssertionResult matchesReference(const PixelImage& picture, const std::string& name) {
    const std::string reference = std::string(CONTROLS_REFERENCE_DIR) + "/" + name + ".png";
    if (updating()) {
        // With the switch on, the picture replaces the reference and the check passes without
        // comparing.
        if (!png::writeFile(picture, reference)) return ::testing::AssertionFailure() << "cannot write " << reference;
        return ::testing::AssertionSuccess();
    }
    PixelImage expected;
    if (!readPng(reference, expected))
        return ::testing::AssertionFailure() << "no reference " << reference
                                             << " (SONDREL_UPDATE_REFERENCES=1 writes it)";
    ::testing::AssertionResult same = samePicture(picture, expected);
    if (same) return same;
    // With an error_code the call reports a failure there instead of throwing, so the mismatch
    // itself still gets reported.
    std::error_code ec;
    std::filesystem::create_directories(CONTROLS_OUTPUT_DIR, ec);
    const std::string base = std::string(CONTROLS_OUTPUT_DIR) + "/" + name;
    png::writeFile(picture, base + ".actual.png");
    png::writeFile(differenceImage(expected, picture), base + ".diff.png");
    return ::testing::AssertionFailure() << name << ": " << same.message() << "; see " << base
                                         << ".actual.png and " << base << ".diff.png";
}
