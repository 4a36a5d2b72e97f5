// sondrel-render --snapshot: the PNG it writes is the panel the module itself
// draws for the same state (asked here in-process through the same vendor
// request), with each of the snapshot options; the options combine with the
// parameter options and with a render; bad requests are refused with the
// tool's exit codes and leave no file.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plugin/EditorSnapshot.h"
#include "tests/render/AudioFixtures.h"
#include "tests/render/ToolRun.h"
#include "vst/host/PluginLibrary.h"

namespace {

// The path comes from the build and may be empty when the module was not built; the tests that
// need it then skip instead of failing.
const std::string kSondrel = RENDER_SONDREL_MODULE;

// A width and height of 0 mean that no picture could be had, so callers check the size before they
// trust a comparison: two failed pictures would compare equal.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    bool operator==(const Picture& o) const { return width == o.width && height == o.height && rgba == o.rgba; }
};

// Decodes to 8-bit RGBA, the layout drawnInProcess is compared in. The result is filled in after
// the last libpng call succeeds, so a missing or damaged file gives an empty Picture and not a
// half-read one.
Picture readPng(const std::string& path) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    // The format must be set before PNG_IMAGE_SIZE, which works out the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return p;
    p.width = int(image.width);
    p.height = int(image.height);
    p.rgba = std::move(pixels);
    return p;
}

// What the module draws in this process for the given parameter values.
struct Expected {
    // Parameter index and value, applied in this order.
    std::vector<std::pair<int, float>> parameters;
    int idlePeriods = 0;
    bool wheels = false;
    float pitchPosition = 0.5f, formantPosition = 0.5f;
};

// Loads the module afresh, sets the parameters, then asks for the picture through the vendor
// request. A failure at the library, the instance or the request returns an empty Picture, which
// the test reports through its width check.
Picture drawnInProcess(const Expected& e) {
    Picture p;
    std::string error;
    auto library = PluginLibrary::open(kSondrel, error);
    if (!library) return p;
    auto plugin = library->instantiate(error);
    if (!plugin) return p;
    plugin->dispatch(effOpen);
    for (auto [index, value] : e.parameters) plugin->setParameter(index, value);
    plugin->dispatch(effSetProgram, 0, plugin->dispatch(effGetProgram)); // the tool parks the wheels so too
    EditorSnapshot request;
    request.flags = kSnapshotEmbeddedFonts | (e.wheels ? kSnapshotWheelPositions : 0);
    request.idlePeriods = e.idlePeriods;
    request.pitchPosition = e.pitchPosition;
    request.formantPosition = e.formantPosition;
    p.width = 656;
    p.height = 392;
    // The caller owns the pixel buffer and must size it before its address goes into the request:
    // 656 x 392 x 4 is 1028608 bytes, with a stride of 2624.
    p.rgba.assign(size_t(p.width) * size_t(p.height) * 4, 0);
    request.stride = p.width * 4;
    request.bufferSize = int32_t(p.rgba.size());
    request.pixels = p.rgba.data();
    // An answer other than 1 counts as a refusal, and the zeroed buffer is dropped so that it
    // cannot pass for a black panel.
    if (plugin->dispatch(effVendorSpecific, kEditorSnapshotIndex, kEditorSnapshotValue, &request) != 1) p = Picture{};
    plugin->close();
    return p;
}

std::string describe(const ToolResult& r) {
    return "exit status " + std::to_string(r.status) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

struct SnapshotCase {
    const char* what;
    std::vector<std::string> options;
    Expected expected;
};

class Snapshot : public testing::TestWithParam<SnapshotCase> {};

TEST_P(Snapshot, IsThePanelTheModuleDraws) {
    if (kSondrel.empty() || !fileExists(kSondrel)) GTEST_SKIP() << "the Sondrel module is not part of this build";
    const SnapshotCase& c = GetParam();
    const std::string path = scratchFolder() + "/panel.png";
    // Clears a picture left at this path, so that what is read below was written by this run.
    std::remove(path.c_str());
    std::vector<std::string> args = {kSondrel, "--snapshot", path};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ToolResult r = runTool(args);
    ASSERT_EQ(r.status, 0) << c.what << "\n" << describe(r);
    const Picture written = readPng(path);
    ASSERT_EQ(written.width, 656) << c.what;
    ASSERT_EQ(written.height, 392) << c.what;
    const Picture expected = drawnInProcess(c.expected);
    // Checked apart from the comparison, so that a refused request is told from a panel that
    // differs.
    ASSERT_EQ(expected.width, 656) << c.what << ": the module refused the request in-process";
    EXPECT_TRUE(written == expected) << c.what << ": " << path;
}

// The Range parameter takes steps of 1/7.
constexpr float kRange12 = 5.0f / 7.0f; // the default Range, +-12 semitones

// Wheel values are 0.5 plus the shift over the full span, 24 semitones at the default Range:
// --pitch 5 gives 0.5 + 5/24, and the wheel shifts 6:-3 give 0.75 and 0.375. The 8.8 seconds after
// opening match 220 idle periods of 40 ms.
INSTANTIATE_TEST_SUITE_P(
    Table, Snapshot,
    testing::Values(
        SnapshotCase{"defaults, just opened", {}, {}},
        SnapshotCase{"another Range skin and Snap off", {"--set", "Range=0", "--set", "7=0"}, {{{6, 0.0f}, {7, 0.0f}}}},
        SnapshotCase{"a pitch shift in semitones", {"--pitch", "5"}, {{{0, float(0.5 + 5.0 / 24)}}}},
        SnapshotCase{"eight seconds after opening", {"--snapshot-open", "8.8"}, {{}, 220}},
        SnapshotCase{"wheels drawn at chosen shifts",
                     {"--snapshot-wheels", "6:-3"},
                     {{{6, kRange12}}, 0, true, 0.75f, 0.375f}}));

TEST(SnapshotOptions, CombineWithARenderAndWithProcessing) {
    if (kSondrel.empty() || !fileExists(kSondrel)) GTEST_SKIP() << "the Sondrel module is not part of this build";
    const std::string dir = scratchFolder();
    writeWav(dir + "/in.wav", noise(1, 44100, 22050, 5));
    ToolResult r = runTool({kSondrel, dir + "/in.wav", dir + "/out.wav", "--pitch", "5", "--snapshot", dir + "/after.png"});
    ASSERT_EQ(r.status, 0) << describe(r);
    EXPECT_TRUE(fileExists(dir + "/out.wav"));
    EXPECT_EQ(readPng(dir + "/after.png").width, 656) << "the picture comes after the render";
    // No input or output file is named here: the processing before this picture comes from
    // --snapshot-process.
    r = runTool({kSondrel, "--pitch", "-7", "--glide", "--snapshot-process", "0.5", "--snapshot", dir + "/gliding.png"});
    ASSERT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(readPng(dir + "/gliding.png").height, 392);
}

struct RefusedCase {
    const char* what;
    std::vector<std::string> arguments; // after the plug-in; "@" is the picture's path
    bool sondrel;                       // else the gain fixture
    int status;
};

class SnapshotRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(SnapshotRefused, WithItsExitCodeAndNoFile) {
    const RefusedCase& c = GetParam();
    // The gain fixture case still runs when the Sondrel module is missing.
    if (c.sondrel && (kSondrel.empty() || !fileExists(kSondrel))) GTEST_SKIP() << "no Sondrel module";
    const std::string path = scratchFolder() + "/refused.png";
    std::remove(path.c_str());
    std::vector<std::string> args = {c.sondrel ? kSondrel : std::string(RENDER_GAIN_FIXTURE)};
    // The table is built before the scratch path is known, so "@" is swapped for it here.
    for (const std::string& a : c.arguments) args.push_back(a == "@" ? path : a);
    ToolResult r = runTool(args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << describe(r);
    EXPECT_FALSE(fileExists(path)) << c.what;
}

// The expected codes are 4 for a plug-in without this panel or a shift its Range cannot hold, 1
// for a command line that is malformed, incomplete or out of limits, and 6 for a picture that
// cannot be written. The shift of 13 is just past the default Range of +-12.
INSTANTIATE_TEST_SUITE_P(
    Table, SnapshotRefused,
    testing::Values(RefusedCase{"another plug-in", {"--snapshot", "@"}, false, 4},
                    RefusedCase{"a wheel outside the Range", {"--snapshot", "@", "--snapshot-wheels", "13"}, true, 4},
                    RefusedCase{"malformed wheel shifts", {"--snapshot", "@", "--snapshot-wheels", "3:"}, true, 1},
                    RefusedCase{"an option without --snapshot", {"--snapshot-open", "2", "--list"}, true, 1},
                    RefusedCase{"too long after opening", {"--snapshot", "@", "--snapshot-open", "41"}, true, 1},
                    RefusedCase{"a folder that does not exist",
                                {"--snapshot", "/nonexistent-folder/x.png"}, true, 6}));

} // namespace
