// The test plug-in's editor in a real X11 window (run under Xvfb): the host
// opens it through effEditOpen in a window of its own, the screenshot must
// equal the headless render, and a synthetic drag (xdotool) must turn the knob,
// also in a host that never sends idle (the window's own event thread); and
// opening and closing any number of times, with parameters arriving from
// another thread meanwhile, leaves no window and no thread behind (the
// address sanitizer's leak check covers memory in the asan build).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <string>
#include <thread>

#include "tests/kit/window/HostWindowSupport.h"
#include "tests/kit/window/KitTestEffect.h"
#include "vst/host/PluginLibrary.h"

namespace {

using kittest::kHeight;
using kittest::kWidth;

// Runs the plug-in in this process while the test looks at its window through a separate display
// connection. What the test sees is therefore what the X server holds, not the editor's own
// buffers.
struct X11HostFixture : ::testing::Test {
    Display* display = nullptr;
    Window parent = 0;
    kittest::RecordingHost host;
    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<PluginInstance> plugin;

    void SetUp() override {
        display = XOpenDisplay(nullptr);
        // A skip in SetUp() leaves out the test body but still runs TearDown(), which is why
        // TearDown() checks both the plug-in and the display before using them.
        if (!display) GTEST_SKIP() << "no X display (run under xvfb-run)";
        std::string error;
        library = PluginLibrary::open(KIT_TEST_PLUGIN_PATH, error);
        ASSERT_TRUE(library) << error;
        plugin = library->instantiate(
            [this](AEffect* e, int32_t op, int32_t i, intptr_t v, void* p, float o) { return host.answer(e, op, i, v, p, o); },
            error);
        ASSERT_TRUE(plugin) << error;
        plugin->dispatch(effOpen);
        const int screen = DefaultScreen(display);
        parent = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, kWidth, kHeight, 0,
                                     BlackPixel(display, screen), WhitePixel(display, screen));
        // The event mask has to be selected before the window is mapped. Otherwise the MapNotify
        // could be missed and the loop below would wait forever.
        XSelectInput(display, parent, StructureNotifyMask);
        XMapWindow(display, parent);
        for (XEvent e;;) {
            XNextEvent(display, &e);
            if (e.type == MapNotify) break;
        }
    }

    void TearDown() override {
        // The editor is closed while its parent window still exists. The instance then goes before
        // the library that holds its code, and the display connection last, since destroying the
        // parent needs it.
        if (plugin) plugin->close();
        plugin.reset();
        library.reset();
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    void idle(int times) {
        for (int i = 0; i < times; ++i) {
            plugin->dispatch(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Lists the direct children of the parent as the server knows them at this moment. With no
    // children the list is null and the count 0, which gives an empty vector and nothing to free.
    std::vector<Window> children() {
        Window root = 0, up = 0, *list = nullptr;
        unsigned int n = 0;
        XQueryTree(display, parent, &root, &up, &list, &n);
        std::vector<Window> out(list, list + n);
        if (list) XFree(list);
        return out;
    }

    // Polls until `done` holds or two seconds pass (no host idle meanwhile).
    static bool waitFor(const std::function<bool()>& done) {
        // The condition is tested before the clock, so it runs at least once and a condition that
        // already holds returns without sleeping. Each failed try costs 10 ms plus the time of the
        // check itself.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Builds a command that presses at a point of the window, moves up in two steps and releases.
    // xdotool works in screen coordinates, so the point is translated to the root window first.
    // With a root y of 50 and 30 pixels, the pointer goes to 35 and then to 20.
    std::string dragUp(Window window, int x, int y, int pixels) {
        int rootX = 0, rootY = 0;
        Window dummy;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &dummy);
        return "xdotool mousemove " + std::to_string(rootX) + " " + std::to_string(rootY) + " mousedown 1 mousemove " +
               std::to_string(rootX) + " " + std::to_string(rootY - pixels / 2) + " mousemove " +
               std::to_string(rootX) + " " + std::to_string(rootY - pixels) + " mouseup 1";
    }

    // Pixels of the window that differ from the headless picture.
    int differences(Window window, const PixelImage& expected, std::string& first) {
        XImage* shot = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        // The result -1 cannot be taken for a match: a comparison with 0 fails, and a waitFor()
        // loop simply tries again.
        if (!shot) {
            first = "XGetImage failed";
            return -1;
        }
        int count = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const unsigned long p = XGetPixel(shot, x, y);
                // The shifts fit a visual with eight bits per colour and red in the highest of the
                // three bytes. A pixel of 0x283C50 gives red 40, green 60 and blue 80.
                const CColor got{uint8_t((p & shot->red_mask) >> 16), uint8_t((p & shot->green_mask) >> 8),
                                 uint8_t(p & shot->blue_mask), 255};
                const CColor want = expected.at(x, y);
                if (got.red != want.red || got.green != want.green || got.blue != want.blue) {
                    if (count++ == 0)
                        first = "at " + std::to_string(x) + "," + std::to_string(y) + " got " +
                                std::to_string(got.red) + "/" + std::to_string(got.green) + "/" +
                                std::to_string(got.blue) + " want " + std::to_string(want.red) + "/" +
                                std::to_string(want.green) + "/" + std::to_string(want.blue);
                }
            }
        XDestroyImage(shot);
        return count;
    }
};

TEST_F(X11HostFixture, ScreenshotMatchesTheHeadlessRenderAndADragTurnsTheKnob) {
    ERect* rect = nullptr;
    ASSERT_EQ(plugin->dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, kWidth) << "size known before the first open";
    EXPECT_EQ(rect->bottom - rect->top, kHeight);

    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    // The children are read before any idle call, so the window has to exist by the time
    // effEditOpen returns.
    auto kids = children();
    ASSERT_EQ(kids.size(), 1u) << "the editor is a direct child, there when open returns";
    idle(10);
    std::string where;
    EXPECT_EQ(differences(kids[0], kittest::headlessPicture(0.5f), where), 0) << where;

    int rootX = 0, rootY = 0;
    Window dummy;
    XTranslateCoordinates(display, kids[0], DefaultRootWindow(display), 0, 0, &rootX, &rootY, &dummy);
    const int x = rootX + 40, y = rootY + 40;
    const std::string drag = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                             " mousedown 1 mousemove " + std::to_string(x) + " " + std::to_string(y - 20) +
                             " mousemove " + std::to_string(x) + " " + std::to_string(y - 30) + " mouseup 1";
    // std::system waits for xdotool to finish, and a missing tool or a failed command gives a
    // nonzero result. The plug-in may still have the events queued by then, so the idle rounds
    // come before the checks.
    ASSERT_EQ(std::system(drag.c_str()), 0) << drag;
    idle(20);
    EXPECT_NEAR(plugin->getParameter(0), 0.65f, 1e-5f) << "30 pixels up at 200 pixels per range";
    ASSERT_FALSE(host.automated().empty());
    EXPECT_EQ(host.automated().back().index, 0);
    EXPECT_NEAR(host.automated().back().value, 0.65f, 1e-5f);
    idle(3);
    EXPECT_EQ(differences(kids[0], kittest::headlessPicture(0.65f), where), 0) << where;

    // The host hides its window and shows it again: the picture comes back.
    XUnmapWindow(display, parent);
    // Xlib buffers requests. The sync makes sure that the server has hidden the window before the
    // idle rounds run, and the second one does the same for showing it again.
    XSync(display, False);
    idle(3);
    XMapWindow(display, parent);
    XSync(display, False);
    idle(10);
    EXPECT_EQ(differences(kids[0], kittest::headlessPicture(0.65f), where), 0) << where;

    // A host value set from another thread shows at the next idle.
    std::thread audio([&] { plugin->setParameter(0, 1.0f); });
    audio.join();
    idle(3);
    EXPECT_EQ(differences(kids[0], kittest::headlessPicture(1.0f), where), 0) << where;
}

// No effEditIdle is sent in this test, so the drawing, the drag and the values from outside all
// depend on the window's own event thread. That thread keeps its own time, hence the polling
// instead of fixed waits.
TEST_F(X11HostFixture, AHostThatNeverSendsIdleSeesTheWindowDrawnAndADragAnimate) {
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    auto kids = children();
    ASSERT_EQ(kids.size(), 1u);
    std::string where;
    const PixelImage atRest = kittest::headlessPicture(0.5f);
    EXPECT_TRUE(waitFor([&] { return differences(kids[0], atRest, where) == 0; })) << "drawn once: " << where;

    const std::string drag = dragUp(kids[0], 40, 40, 30);
    ASSERT_EQ(std::system(drag.c_str()), 0) << drag;
    // The halfway step of the drag gives 0.5 + 15/200 = 0.575 and the last one 0.65, so a limit of
    // 0.64 waits for the final move. The list is tested for emptiness first, because back() on an
    // empty vector is undefined.
    EXPECT_TRUE(waitFor([&] { return !host.automated().empty() && host.automated().back().value > 0.64f; }))
        << "the drag reaches the host with no idle call";
    EXPECT_NEAR(plugin->getParameter(0), 0.65f, 1e-5f);
    const PixelImage turned = kittest::headlessPicture(0.65f);
    EXPECT_TRUE(waitFor([&] { return differences(kids[0], turned, where) == 0; })) << where;

    std::thread audio([&] { plugin->setParameter(0, 0.2f); });
    audio.join();
    const PixelImage fromHost = kittest::headlessPicture(0.2f);
    EXPECT_TRUE(waitFor([&] { return differences(kids[0], fromHost, where) == 0; })) << where;
}

// Linux lists one directory per thread under /proc/self/task, named by thread id. Skipping names
// that begin with a dot leaves out the entries for the directory itself and its parent.
int threadsOfThisProcess() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++n;
        closedir(dir);
    }
    return n;
}

TEST_F(X11HostFixture, OpenCloseAndReopenManyTimesWhileParametersArriveLeavesNothing) {
    // Counted before the audio thread starts and again after it is joined, so that thread does not
    // enter the comparison.
    const int threadsBefore = threadsOfThisProcess();
    std::atomic<bool> running{true};
    std::thread audio([&] {
        for (int i = 0; running.load(); ++i) plugin->setParameter(0, float(i % 100) / 100.0f);
    });
    for (int round = 0; round < 40; ++round) {
        ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
        // The two conditions mix the timing: round 0 only sleeps, round 1 only idles, round 2
        // closes right after opening and round 3 does both. Closing therefore meets the event
        // thread at different stages of its work.
        if (round % 2) idle(1);
        if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a few timer ticks
        plugin->dispatch(effEditClose);
    }
    running.store(false);
    audio.join();
    XSync(display, False);
    EXPECT_EQ(children().size(), 0u);
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore) << "every window's event thread is joined";

    // And the last one still works.
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    // The audio thread stopped at an arbitrary value, so the parameter is set to a known one
    // before the picture is compared. It arrives after the open and has to reach the knob through
    // the posted value, without an idle call.
    plugin->setParameter(0, 0.5f);
    auto kids = children();
    ASSERT_EQ(kids.size(), 1u);
    std::string where;
    const PixelImage atRest = kittest::headlessPicture(0.5f);
    EXPECT_TRUE(waitFor([&] { return differences(kids[0], atRest, where) == 0; })) << where;
}

TEST_F(X11HostFixture, OpeningTwiceReplacesTheWindowAndCloseRemovesIt) {
    // There is no close between the two opens. The second one has to remove the first window
    // itself, or two children would be counted below.
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    idle(2);
    EXPECT_EQ(children().size(), 1u);
    plugin->dispatch(effEditClose);
    XSync(display, False);
    EXPECT_EQ(children().size(), 0u);
    idle(2); // idle with no window does nothing
}

TEST_F(X11HostFixture, ABadParentWindowDoesNotEndTheHost) {
    // Xlib's default error handler would end the process on this id.
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x7ffffff0))), 1);
    // X errors come back after the request that caused them. The idle rounds give a late error
    // about the bad parent time to arrive while the editor is still open.
    idle(2);
    plugin->dispatch(effEditClose);
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    idle(2);
    EXPECT_EQ(children().size(), 1u) << "a good parent afterwards works as usual";
}

} // namespace
