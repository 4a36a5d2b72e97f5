// Sondrel.so's editor in a real X11 window (run under Xvfb): a host of our
// own opens it through effEditOpen in a window of its own and never sends
// effEditIdle, so everything on screen comes from the editor window's own
// thread. The screenshot must equal the panel the plug-in draws headless
// (its snapshot request), and drags made with xdotool on the panel's
// controls must change their parameters and reach the host as automation.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "kit/PngCodec.h"
#include "tests/editor/PanelPicture.h"
#include "tests/kit/window/X11TestWindow.h"
#include "tests/plugin/EditorWindowCases.h"
#include "tests/plugin/PluginHarness.h"

namespace {

using namespace editorwindow;

bool waitFor(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

struct SondrelX11Host : ::testing::Test {
    Display* display = nullptr;
    Window parent = 0;
    std::unique_ptr<PluginUnderTest> plugin;

    void SetUp() override {
        display = XOpenDisplay(nullptr);
        if (!display) GTEST_SKIP() << "no X display (run under xvfb-run)";
        plugin = std::make_unique<PluginUnderTest>();
        parent = x11test::openParent(display, kWidth, kHeight);
    }

    void TearDown() override {
        plugin.reset();
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    Window editorWindow() { return x11test::onlyChild(display, parent); }

    PixelImage screenshot(Window window) { return x11test::screenshot(display, window, kWidth, kHeight); }

    // Where the screenshots go, for a person to look at.
    static std::string outputPath(const std::string& name) { return std::string(SONDREL_WINDOW_OUTPUT_DIR) + "/" + name; }
};

TEST_F(SondrelX11Host, TheWindowShowsTheHeadlessPanelAndDragsAreAutomation) {
    ASSERT_TRUE(plugin->effect()->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    ASSERT_EQ(plugin->dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right - rect->left, kWidth);
    EXPECT_EQ(rect->bottom - rect->top, kHeight);

    const PixelImage headless = requestPanel(*plugin->instance, kFadedIdlePeriods);
    ASSERT_FALSE(headless.empty());
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    const Window editor = editorWindow();
    ASSERT_NE(editor, 0u) << "the editor is the parent's one child when open returns";

    PixelImage shown;
    const bool same = waitFor([&] {
        shown = screenshot(editor);
        return differingPixels(shown, headless) == 0;
    }, 60);
    png::writeFile(shown, outputPath("sondrel-x11-window.png"));
    EXPECT_TRUE(same) << differingPixels(shown, headless) << " pixels differ; see " << outputPath("sondrel-x11-window.png");

    // With no idle call from the host.
    for (const Drag& d : kDrags) {
        SCOPED_TRACE(d.control);
        plugin->host.clear();
        const float before = plugin->instance->getParameter(d.parameter);
        const PixelImage beforeDrag = screenshot(editor);
        const std::string drag = x11test::dragUpCommand(display, editor, d.x, d.y, 30);
        ASSERT_EQ(std::system(drag.c_str()), 0) << drag;
        auto automated = [&] {
            for (const HostCall& call : plugin->host.calls())
                if (call.opcode == audioMasterAutomate && call.index == d.parameter) return true;
            return false;
        };
        EXPECT_TRUE(waitFor(automated, 5)) << "the host hears of parameter " << d.parameter;
        EXPECT_GT(plugin->instance->getParameter(d.parameter), before) << "dragged up";
        for (const HostCall& call : plugin->host.calls())
            if (call.opcode == audioMasterAutomate) EXPECT_EQ(call.index, d.parameter) << "only the moved control";
        EXPECT_TRUE(waitFor([&] { return differingPixels(screenshot(editor), beforeDrag) > 0; }, 5)) << "redrawn";
    }
    png::writeFile(screenshot(editor), outputPath("sondrel-x11-window-dragged.png"));

    plugin->dispatch(effEditClose);
    XSync(display, False);
    EXPECT_EQ(editorWindow(), 0u) << "closing removes the child";
}

} // namespace

namespace {

// Run in the asan build too, whose leak checker sees whatever a cycle leaves.
TEST_F(SondrelX11Host, OpeningClosingAndReopeningLeavesOneWorkingWindow) {
    std::atomic<bool> running{true};
    std::thread automation([&] {
        for (int i = 0; running.load(); ++i) plugin->instance->setParameter(i % 20, float(i % 7) / 7.0f);
    });
    for (int round = 0; round < 12; ++round) {
        ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
        if (round % 3 == 0) plugin->dispatch(effEditIdle);
        if (round % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50)); // timer ticks meanwhile
        plugin->dispatch(effEditClose);
    }
    running.store(false);
    automation.join();
    XSync(display, False);
    EXPECT_EQ(editorWindow(), 0u);
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1) << "a host that opens twice";
    EXPECT_NE(editorWindow(), 0u) << "one child, the second window";
    plugin->dispatch(effEditClose);
}

} // namespace
