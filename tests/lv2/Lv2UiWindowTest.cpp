// The plug-in's LV2 UI in a real X11 window (run under Xvfb), hosted as LV2
// hosts host it: found through lilv, loaded from the installed bundle, given
// the host's window through ui:parent and idled through ui:idleInterface,
// with the plug-in running beside it; the two meet only through ports. The
// window must show what the VST build's editor draws headless, a drag on the
// pitch wheel must reach the pitch port, and the host's port changes and the
// plug-in's display outputs must reach the panel.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor/ParameterMailbox.h"
#include "engine/ParameterIndex.h"
#include "kit/PngCodec.h"
#include "tests/editor/PanelPicture.h"
#include "tests/kit/window/X11TestWindow.h"
#include "tests/lv2/Lv2Host.h"
#include "tests/plugin/PluginHarness.h"

namespace {

namespace pi = parameterIndex;
constexpr int kWidth = 656;
constexpr int kHeight = 392;
constexpr int kBlock = 512;
// The caption fades over 200 lamp periods of 40 ms after the window opens.
constexpr int kFadedIdlePeriods = 220;
constexpr int kPitchWheelX = 160, kPitchWheelY = 153;

bool waitFor(const std::function<bool()>& done, int seconds, const std::function<void()>& meanwhile) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        meanwhile();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    return true;
}

// A host of the UI: the plug-in instance, its control ports, and the UI.
struct UiHost {
    Display* display = nullptr;
    Window parent = 0;
    Lv2Instance plugin{48000.0};
    std::vector<float> silence = std::vector<float>(kBlock, 0.0f), outLeft, outRight;

    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    std::string binary, bundle;

    std::vector<std::vector<uint8_t>> midi;          // for the next run
    std::vector<std::pair<uint32_t, float>> writes; // what the UI wrote, in order
    std::vector<std::string> calls;                 // writes and touches, in order
    std::pair<int, int> resized{0, 0};
    // Feature data lives as long as the UI, as in a host.
    LV2UI_Resize resizeFeature{this, &UiHost::resize};
    LV2UI_Touch touchFeature{this, &UiHost::touch};

    static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
        auto* host = static_cast<UiHost*>(controller);
        ASSERT_EQ(protocol, 0u);
        ASSERT_EQ(size, sizeof(float));
        const float value = *static_cast<const float*>(buffer);
        host->writes.emplace_back(port, value);
        host->calls.push_back("write " + std::to_string(port));
        if (port < uint32_t(kParameterCount)) host->plugin.control(int(port)) = value;
    }
    static void touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
        static_cast<UiHost*>(handle)->calls.push_back("touch " + std::to_string(port) + (grabbed ? " on" : " off"));
    }
    static int resize(LV2UI_Feature_Handle handle, int width, int height) {
        static_cast<UiHost*>(handle)->resized = {width, height};
        return 0;
    }

    static std::string filePath(const LilvNode* uri) {
        char* path = lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr);
        std::string text = path ? path : "";
        lilv_free(path);
        return text;
    }

    bool findUi() {
        LilvUIs* uis = lilv_plugin_get_uis(lv2World().sondrel);
        LILV_FOREACH(uis, i, uis) {
            const LilvUI* found = lilv_uis_get(uis, i);
            binary = filePath(lilv_ui_get_binary_uri(found));
            bundle = filePath(lilv_ui_get_bundle_uri(found));
        }
        lilv_uis_free(uis);
        if (binary.empty()) return false;
        library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
        descriptor = entry ? entry(0) : nullptr;
        return descriptor != nullptr;
    }

    // parentWindow 0: the host's window.
    LV2UI_Handle instantiate(const char* pluginUri, bool withParent, Window parentWindow = 0) {
        const LV2_Feature touching{LV2_UI__touch, &touchFeature};
        const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(parentWindow ? parentWindow : parent)};
        const LV2_Feature resizing{LV2_UI__resize, &resizeFeature};
        const LV2_Feature idling{LV2_UI__idleInterface, nullptr};
        const LV2_Feature* withAll[] = {&parentFeature, &resizing, &idling, &touching, nullptr};
        const LV2_Feature* noParent[] = {&resizing, &idling, nullptr};
        return descriptor->instantiate(descriptor, pluginUri, bundle.c_str(), &UiHost::write, this, &widget,
                                       withParent ? withAll : noParent);
    }

    bool open() {
        ui = instantiate(kLv2PluginUri, true);
        if (!ui) return false;
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        // As hosts do: every control port's value once at the start.
        for (int i = 0; i < kParameterCount; ++i) portEvent(uint32_t(i), plugin.control(i));
        return idleInterface != nullptr;
    }

    void portEvent(uint32_t port, float value) { descriptor->port_event(ui, port, sizeof value, 0, &value); }

    // One round of the host: the UI's idle (which writes what the user
    // moved), one run of the plug-in, its display outputs to the UI.
    void step() {
        idleInterface->idle(ui);
        plugin.run(silence.data(), silence.data(), kBlock, outLeft, outRight, midi);
        midi.clear();
        outLeft.clear();
        outRight.clear();
        for (uint32_t port = lv2Port::firstDisplay; port < lv2Port::count; ++port) portEvent(port, plugin.display(port));
    }

    Window uiWindow() { return x11test::onlyChild(display, parent); }

    PixelImage screenshot() { return x11test::screenshot(display, uiWindow(), kWidth, kHeight); }

    void dragUp(int x, int y, int distance) {
        const std::string drag = x11test::dragUpCommand(display, uiWindow(), x, y, distance);
        ASSERT_EQ(std::system(drag.c_str()), 0) << drag;
    }

    ~UiHost() {
        if (ui) descriptor->cleanup(ui);
        if (library) dlclose(library);
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }
};

struct Lv2UiWindow : ::testing::Test {
    std::unique_ptr<UiHost> host;

    void SetUp() override {
        host = std::make_unique<UiHost>();
        host->display = XOpenDisplay(nullptr);
        if (!host->display) GTEST_SKIP() << "no X display (run under xvfb-run)";
        ASSERT_TRUE(host->plugin.created()) << "no " << kLv2PluginUri << " on LV2_PATH";
        host->plugin.activate();
        makeParent(nullptr, 0);
        ASSERT_TRUE(host->findUi()) << host->binary << ": " << (dlerror() ? dlerror() : "");
    }

    // The host's window: of the screen's visual (null), or of another one.
    void makeParent(Visual* visual, int depth) {
        Display* display = host->display;
        if (host->parent) XDestroyWindow(display, host->parent);
        if (!visual) {
            host->parent = x11test::openParent(display, kWidth, kHeight);
            return;
        }
        const int screen = DefaultScreen(display);
        XSetWindowAttributes attributes{};
        attributes.colormap = XCreateColormap(display, RootWindow(display, screen), visual, AllocNone);
        host->parent = XCreateWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0, depth, InputOutput,
                                     visual, CWColormap | CWBorderPixel | CWBackPixel, &attributes);
        x11test::mapAndWait(display, host->parent);
    }

    static std::string outputPath(const std::string& name) { return std::string(SONDREL_WINDOW_OUTPUT_DIR) + "/" + name; }
};

TEST_F(Lv2UiWindow, ShowsTheVstPanelAndADragOnThePitchWheelMovesThePitchPort) {
    PluginUnderTest vst;
    const PixelImage headless = requestPanel(*vst.instance, kFadedIdlePeriods);
    ASSERT_FALSE(headless.empty());

    ASSERT_TRUE(host->open());
    ASSERT_NE(host->uiWindow(), 0u) << "the panel is the parent's one child";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(host->widget), host->uiWindow()) << "the widget is the child window";
    EXPECT_EQ(host->resized, std::make_pair(kWidth, kHeight));

    auto step = [&] { host->step(); };
    PixelImage shown;
    const bool same = waitFor([&] {
        shown = host->screenshot();
        return differingPixels(shown, headless) == 0;
    }, 60, step);
    png::writeFile(shown, outputPath("sondrel-lv2-ui.png"));
    EXPECT_TRUE(same) << differingPixels(shown, headless) << " pixels differ; see " << outputPath("sondrel-lv2-ui.png");
    EXPECT_TRUE(host->writes.empty()) << "nothing moved yet";

    const PixelImage beforeDrag = host->screenshot();
    host->dragUp(kPitchWheelX, kPitchWheelY, 30);
    ASSERT_TRUE(waitFor([&] { return !host->calls.empty() && host->calls.back() == "touch 0 off"; }, 5, step))
        << "the drag reaches the host";
    for (const auto& [port, value] : host->writes) EXPECT_EQ(port, uint32_t(pi::pitchWheel)) << "only the pitch port";
    // As a VST host hears of it: taken hold of, moved, let go.
    ASSERT_GE(host->calls.size(), 3u);
    EXPECT_EQ(host->calls.front(), "touch 0 on");
    for (size_t i = 1; i + 1 < host->calls.size(); ++i) EXPECT_EQ(host->calls[i], "write 0") << i;
    ASSERT_FALSE(host->writes.empty());
    const float dragged = host->writes.back().second;
    EXPECT_GT(dragged, 0.5f) << "dragged up";
    EXPECT_EQ(host->plugin.control(pi::pitchWheel), dragged);
    // The plug-in heads there, and its display outputs turn the wheel on screen.
    EXPECT_TRUE(waitFor([&] { return host->plugin.display(lv2Port::pitchTarget) > 0.5f; }, 5, step));
    EXPECT_TRUE(waitFor([&] { return differingPixels(host->screenshot(), beforeDrag) > 0; }, 5, step)) << "redrawn";
    png::writeFile(host->screenshot(), outputPath("sondrel-lv2-ui-dragged.png"));

    // The host sets the pitch port back (automation, a preset): the control
    // follows, the plug-in's wheel glides home, and the panel is the first one again.
    host->writes.clear();
    host->plugin.control(pi::pitchWheel) = 0.5f;
    host->portEvent(pi::pitchWheel, 0.5f);
    EXPECT_TRUE(waitFor([&] { return differingPixels(host->screenshot(), headless) == 0; }, 30, step))
        << differingPixels(host->screenshot(), headless) << " pixels differ";
    EXPECT_TRUE(host->writes.empty()) << "a change the host made is not sent back";
}

// MIDI changes Key Const (a note in constant mode) and the pitch wheel
// (pitch bend) inside the plug-in; the host's ports never hear of it, the
// panel does, through the display outputs, and shows what the VST editor
// shows for the same settings.
TEST_F(Lv2UiWindow, WhatMidiChangesInThePluginReachesThePanel) {
    ASSERT_TRUE(host->open());
    host->midi = {{0x90, 72, 100}, {0x80, 72, 0}, {0xE0, 0x00, 0x48}};
    auto step = [&] { host->step(); };
    host->step();
    const float keyConstant = host->plugin.display(lv2Port::keyConstantNow);
    const float pitchWheel = host->plugin.display(lv2Port::pitchWheelNow);
    EXPECT_FLOAT_EQ(keyConstant, 36.0f / 128.0f);
    EXPECT_GT(pitchWheel, 0.5f);

    PluginUnderTest vst;
    vst.resumeAt(48000.0f);
    vst.instance->setParameter(pi::keyConstant, keyConstant);
    vst.instance->setParameter(pi::pitchWheel, pitchWheel);
    vst.process(48000 * 5); // the wheel glides there and stands
    const PixelImage expected = requestPanel(*vst.instance, kFadedIdlePeriods);
    ASSERT_FALSE(expected.empty());

    PixelImage shown;
    const bool same = waitFor([&] {
        shown = host->screenshot();
        return differingPixels(shown, expected) == 0;
    }, 60, step);
    png::writeFile(shown, outputPath("sondrel-lv2-ui-midi.png"));
    EXPECT_TRUE(same) << differingPixels(shown, expected) << " pixels differ; see " << outputPath("sondrel-lv2-ui-midi.png");
    EXPECT_TRUE(host->writes.empty()) << "the plug-in's own changes are not sent back";
    EXPECT_EQ(host->plugin.control(pi::pitchWheel), 0.5f);
}

// GTK's plug, which suil gives embedded UIs as their parent, may have a
// visual of its own, 32 bits deep (the alpha channel ignored where no
// compositor draws): the panel is the same there.
TEST_F(Lv2UiWindow, AParentOfA32BitVisualShowsTheSamePanel) {
    XVisualInfo deep{};
    if (!XMatchVisualInfo(host->display, DefaultScreen(host->display), 32, TrueColor, &deep))
        GTEST_SKIP() << "the display has no 32-bit visual";
    makeParent(deep.visual, 32);
    PluginUnderTest vst;
    const PixelImage headless = requestPanel(*vst.instance, kFadedIdlePeriods);
    ASSERT_FALSE(headless.empty());
    ASSERT_TRUE(host->open());
    ASSERT_NE(host->uiWindow(), 0u);
    XWindowAttributes attributes{};
    XGetWindowAttributes(host->display, host->uiWindow(), &attributes);
    EXPECT_EQ(attributes.depth, 32) << "the child takes its parent's visual";
    PixelImage shown;
    const bool same = waitFor([&] {
        shown = host->screenshot();
        return differingPixels(shown, headless) == 0;
    }, 60, [&] { host->step(); });
    png::writeFile(shown, outputPath("sondrel-lv2-ui-32-bit.png"));
    EXPECT_TRUE(same) << differingPixels(shown, headless) << " pixels differ; see "
                      << outputPath("sondrel-lv2-ui-32-bit.png");
}

TEST_F(Lv2UiWindow, RefusesOtherPluginsAndHostsWithoutAUsableParentWindow) {
    struct Case {
        const char* what;
        const char* pluginUri;
        bool withParent;
        Window parentWindow;
    };
    const Case cases[] = {
        {"another plug-in", "urn:example:other", true, 0},
        {"no ui:parent", kLv2PluginUri, false, 0},
        {"a parent that is no window", kLv2PluginUri, true, 0x7ffffff0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host->instantiate(c.pluginUri, c.withParent, c.parentWindow), nullptr);
        XSync(host->display, False);
        EXPECT_EQ(host->uiWindow(), 0u) << "no window left behind";
    }
}

TEST_F(Lv2UiWindow, OpensAndClosesAgainLeavingNoWindow) {
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(host->open());
        for (int i = 0; i <= round; ++i) host->step();
        host->descriptor->cleanup(host->ui);
        host->ui = nullptr;
        XSync(host->display, False);
        EXPECT_EQ(host->uiWindow(), 0u) << "round " << round;
    }
}

} // namespace
