// The DLL's editor in a real Win32 window (run under Wine with Xvfb): a host
// of our own opens it through effEditOpen in a window of its own and only
// pumps its messages, never sending effEditIdle, so everything on screen
// comes from the window's own timer. The child's picture must equal the panel
// the plug-in draws headless (its snapshot request), and drags sent as mouse
// messages must change their parameters and reach the host as automation.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "kit/PngCodec.h"
#include "tests/editor/PanelPicture.h"
#include "tests/kit/window/Win32TestWindow.h"
#include "tests/plugin/EditorWindowCases.h"
#include "tests/plugin/PluginHarness.h"

namespace {

using namespace editorwindow;

LRESULT CALLBACK hostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void pumpOnce() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps the host's messages until `done` holds or `seconds` pass.
bool pumpUntil(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        pumpOnce();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PixelImage screenshot(HWND window) { return win32test::screenshot(window, kWidth, kHeight); }

std::string outputPath(const std::string& name) {
    return std::string(SONDREL_WINDOW_OUTPUT_DIR) + "\\" + name;
}

struct SondrelWin32Host : ::testing::Test {
    HWND parent = nullptr;
    std::unique_ptr<PluginUnderTest> plugin;

    void SetUp() override {
        plugin = std::make_unique<PluginUnderTest>();
        WNDCLASSA wc{};
        wc.lpfnWndProc = hostWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SondrelTestHostWindow";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, wc.lpszClassName, "host", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr) << "the test host cannot create a window (error " << GetLastError() << ")";
        pumpUntil([] { return false; }, 0);
    }

    void TearDown() override {
        plugin.reset();
        if (parent) DestroyWindow(parent);
    }
};

TEST_F(SondrelWin32Host, TheChildShowsTheHeadlessPanelAndDragsAreAutomation) {
    ASSERT_TRUE(plugin->effect()->flags & effFlagsHasEditor);
    const PixelImage headless = requestPanel(*plugin->instance, kFadedIdlePeriods);
    ASSERT_FALSE(headless.empty());
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, parent), 1);
    HWND child = GetWindow(parent, GW_CHILD);
    ASSERT_NE(child, nullptr) << "hosts look for the editor as the first child";

    PixelImage shown;
    const bool same = pumpUntil([&] {
        shown = screenshot(child);
        return differingPixels(shown, headless) == 0;
    }, 60);
    png::writeFile(shown, outputPath("sondrel-win32-window.png"));
    EXPECT_TRUE(same) << differingPixels(shown, headless) << " pixels differ; see "
                      << outputPath("sondrel-win32-window.png");

    for (const Drag& d : kDrags) {
        SCOPED_TRACE(d.control);
        plugin->host.clear();
        const float before = plugin->instance->getParameter(d.parameter);
        const PixelImage beforeDrag = screenshot(child);
        SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(d.x, d.y));
        SendMessageA(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(d.x, d.y - 15));
        SendMessageA(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(d.x, d.y - 30));
        SendMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(d.x, d.y - 30));
        bool automated = false;
        for (const HostCall& call : plugin->host.calls()) {
            if (call.opcode != audioMasterAutomate) continue;
            EXPECT_EQ(call.index, d.parameter) << "only the moved control";
            automated = automated || call.index == d.parameter;
        }
        EXPECT_TRUE(automated) << "the host hears of parameter " << d.parameter;
        EXPECT_GT(plugin->instance->getParameter(d.parameter), before) << "dragged up";
        EXPECT_TRUE(pumpUntil([&] { return differingPixels(screenshot(child), beforeDrag) > 0; }, 5)) << "redrawn";
    }
    png::writeFile(screenshot(child), outputPath("sondrel-win32-window-dragged.png"));

    plugin->dispatch(effEditClose);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr) << "closing removes the child";
}

} // namespace
