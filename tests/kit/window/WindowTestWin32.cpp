// The test plug-in's editor in a real Win32 window (run under Wine with
// Xvfb): the host opens it through effEditOpen in a window of its own; the
// child's picture must equal the headless render, a drag sent as mouse
// messages must turn the knob, and the window's own timer must keep redrawing
// while the host sends no idle calls.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/kit/window/HostWindowSupport.h"
#include "tests/kit/window/KitTestEffect.h"
#include "tests/kit/window/Win32TestWindow.h"
#include "vst/host/PluginLibrary.h"

namespace {

using kittest::kHeight;
using kittest::kWidth;

LRESULT CALLBACK hostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Runs this thread's message loop for at least the given time. Timer and paint messages reach a
// window procedure only through such a loop, so the editor's own timer depends on it while no idle
// calls are sent.
void pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The callback given to the plug-in captures this fixture and writes to `host`, so `host` has to
// outlive the instance. Members are destroyed in reverse order, and TearDown() releases the
// instance and the library earlier still.
struct Win32HostFixture : ::testing::Test {
    HWND parent = nullptr;
    kittest::RecordingHost host;
    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<PluginInstance> plugin;

    void SetUp() override {
        std::string error;
        library = PluginLibrary::open(KIT_TEST_PLUGIN_PATH, error);
        ASSERT_TRUE(library) << error;
        plugin = library->instantiate(
            [this](AEffect* e, int32_t op, int32_t i, intptr_t v, void* p, float o) { return host.answer(e, op, i, v, p, o); },
            error);
        ASSERT_TRUE(plugin) << error;
        plugin->dispatch(effOpen);
        WNDCLASSA wc{};
        wc.lpfnWndProc = hostWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KitTestHostWindow";
        // Every test in the process registers the same class name. From the second test on this
        // call fails because the class exists, and CreateWindowExA simply uses the one already
        // registered.
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, wc.lpszClassName, "host", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        // Fails when the process has no window system (run-windowed.sh gives
        // it a display and a Wine session of its own).
        ASSERT_NE(parent, nullptr) << "the test host cannot create a window (error " << GetLastError() << ")";
        pump(50);
    }

    void TearDown() override {
        // The instance goes before the library that holds its code. The parent window goes last,
        // because DestroyWindow also destroys child windows and the plug-in should have removed
        // its own by then.
        if (plugin) plugin->close();
        plugin.reset();
        library.reset();
        if (parent) DestroyWindow(parent);
    }

    void idle(int times) {
        for (int i = 0; i < times; ++i) {
            plugin->dispatch(effEditIdle);
            pump(10);
        }
    }

    // Counts differing pixels by colour, leaving alpha out because the screenshot sets it to 255
    // itself. `first` is written at the first mismatch alone, so after a result of 0 it may still
    // hold text from an earlier call.
    int differences(HWND window, const PixelImage& expected, std::string& first) {
        const PixelImage shown = win32test::screenshot(window, kWidth, kHeight);
        int count = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const CColor got = shown.at(x, y);
                const CColor want = expected.at(x, y);
                if (got.red != want.red || got.green != want.green || got.blue != want.blue) {
                    if (count++ == 0)
                        first = "at " + std::to_string(x) + "," + std::to_string(y) + " got " +
                                std::to_string(got.red) + "/" + std::to_string(got.green) + "/" +
                                std::to_string(got.blue) + " want " + std::to_string(want.red) + "/" +
                                std::to_string(want.green) + "/" + std::to_string(want.blue);
                }
            }
        return count;
    }
};

TEST_F(Win32HostFixture, ChildWindowShowsTheHeadlessPictureAndTakesADrag) {
    ERect* rect = nullptr;
    ASSERT_EQ(plugin->dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right - rect->left, kWidth);
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, parent), 1);
    HWND child = GetWindow(parent, GW_CHILD);
    ASSERT_NE(child, nullptr) << "hosts look for the editor as the first child";
    EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_CHILD);
    char cls[128] = {};
    GetClassNameA(child, cls, sizeof cls);
    // A prefix test: rfind with start position 0 can match at the beginning alone, so the class
    // name may carry any suffix.
    EXPECT_EQ(std::string(cls).rfind("SondrelKitWindow", 0), 0u) << cls;
    idle(10);
    std::string where;
    EXPECT_EQ(differences(child, kittest::headlessPicture(0.5f), where), 0) << where;

    // The press lands at the centre of the knob, whose rectangle runs from 20 to 60 both ways. The
    // pointer ends 30 pixels higher; at 200 pixels for the full range that adds 0.15 to the
    // initial 0.5, giving 0.65. SendMessage returns after the window procedure has handled each
    // step, so the order is fixed.
    SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 40));
    SendMessageA(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 20));
    SendMessageA(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 10));
    SendMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(40, 10));
    idle(5);
    EXPECT_NEAR(plugin->getParameter(0), 0.65f, 1e-5f);
    ASSERT_FALSE(host.automated().empty());
    EXPECT_NEAR(host.automated().back().value, 0.65f, 1e-5f);
    EXPECT_EQ(differences(child, kittest::headlessPicture(0.65f), where), 0) << where;

    // No host idle from here: the window's timer redraws a value set elsewhere.
    std::thread audio([&] { plugin->setParameter(0, 1.0f); });
    // Joining first means the value is already posted when the pump starts. The pump sends no
    // effEditIdle, so a changed picture can come from the window's own timer alone.
    audio.join();
    pump(300);
    EXPECT_EQ(differences(child, kittest::headlessPicture(1.0f), where), 0) << where;
}

TEST_F(Win32HostFixture, OpeningTwiceReplacesTheWindowAndCloseRemovesIt) {
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, parent), 1);
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, parent), 1);
    idle(2);
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it. A null second result
    // proves that the first open's window is gone.
    HWND first = GetWindow(parent, GW_CHILD);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), nullptr) << "one child only";
    plugin->dispatch(effEditClose);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
    idle(2);
}

TEST_F(Win32HostFixture, ABadParentWindowFallsBackWithoutAWindow) {
    // The handle names no window, yet the open must still report 1, and idle and close must cope
    // with an editor that has none. The later open with the real parent shows that no state from
    // the failed attempt is left in the way.
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x7ffffff0))), 1);
    idle(2);
    plugin->dispatch(effEditClose);
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, parent), 1);
    EXPECT_NE(GetWindow(parent, GW_CHILD), nullptr);
}

} // namespace
