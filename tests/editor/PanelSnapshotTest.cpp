// The whole panel as the built module draws it, through its entry point and
// the vendor request.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/editor/PanelPicture.h"
#include "tests/plugin/PluginHarness.h"

namespace {

TEST(PanelRequest, RefusedUnlessEverythingFits) {
    PluginUnderTest plugin;
    std::vector<uint8_t> buffer(4 * 656 * 392);
    struct Case {
        const char* what;
        std::function<void(EditorSnapshot&)> spoil;
        int32_t index = kEditorSnapshotIndex;
        intptr_t value = kEditorSnapshotValue;
        bool sizeReported = true;
    };
    const Case cases[] = {
        {"another vendor's index", [](EditorSnapshot&) {}, 0x50726553, kEditorSnapshotValue, false},
        {"another vendor's value", [](EditorSnapshot&) {}, kEditorSnapshotIndex, 0x41654373, false},
        {"a record of another size", [](EditorSnapshot& r) { r.recordSize -= 4; }, kEditorSnapshotIndex,
         kEditorSnapshotValue, false},
        {"no buffer", [](EditorSnapshot& r) { r.pixels = nullptr; }},
        {"a buffer one byte short", [](EditorSnapshot& r) { r.bufferSize -= 1; }},
        {"rows shorter than the panel", [](EditorSnapshot& r) { r.stride = 4 * 655; }},
        {"a negative number of idles", [](EditorSnapshot& r) { r.idlePeriods = -1; }},
        {"too many idles", [](EditorSnapshot& r) { r.idlePeriods = kMaxSnapshotIdlePeriods + 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorSnapshot request;
        request.stride = 4 * 656;
        request.bufferSize = int32_t(buffer.size());
        request.pixels = buffer.data();
        c.spoil(request);
        EXPECT_EQ(plugin.dispatch(effVendorSpecific, c.index, c.value, &request), 0);
        EXPECT_EQ(request.width, c.sizeReported ? 656 : 0);
        EXPECT_EQ(request.height, c.sizeReported ? 392 : 0);
    }
    EXPECT_EQ(plugin.dispatch(effVendorSpecific, kEditorSnapshotIndex, kEditorSnapshotValue, nullptr), 0);

    // While a host has the editor open the request is refused and the
    // window stays as it is.
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, nullptr), 1);
    EditorSnapshot request;
    request.stride = 4 * 656;
    request.bufferSize = int32_t(buffer.size());
    request.pixels = buffer.data();
    EXPECT_EQ(plugin.dispatch(effVendorSpecific, kEditorSnapshotIndex, kEditorSnapshotValue, &request), 0);
    EXPECT_EQ(plugin.dispatch(effEditClose), 1) << "the host's window was still open";
    EXPECT_EQ(plugin.dispatch(effVendorSpecific, kEditorSnapshotIndex, kEditorSnapshotValue, &request), 1);
}

} // namespace
