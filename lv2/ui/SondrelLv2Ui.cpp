// The LV2 UI: the editor's panel in an X11 child of the host's window
// (ui:parent), talking to the plug-in only through its ports. Parameter
// ports the host reports go to the controls as a VST host's parameter
// changes do; the display outputs go into the panel's display engine; what
// the user moves goes back to the host through its write function.
//
// Threads: the host calls everything here on its UI thread. The panel's
// window has an event thread of its own (input, redraws, the timer's idle
// work) that takes turns with these calls under the editor's UI lock; the
// host's write and touch functions are only ever called from idle, on the
// host's thread.

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include "engine/ParameterIndex.h"
#include "kit/window/PlatformWindow.h"
#include "lv2/Lv2Ports.h"
#include "lv2/ui/PanelDisplay.h"
#include "lv2/ui/PortEffect.h"
#include "platform/TickCount.h"

namespace {

struct SondrelUi {
    PortEffect effect;
    PanelDisplay display{effect.displayEngine()};
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Touch* touch = nullptr; // optional: the host hears of drags' begin and end
};

const void* featureData(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features && features[i]; ++i)
        if (std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
    return nullptr;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    if (!pluginUri || std::strcmp(pluginUri, kLv2PluginUri) != 0 || !write || !widget) return nullptr;
    void* parent = const_cast<void*>(featureData(features, LV2_UI__parent));
    if (!parent) return nullptr; // the panel is a child window: without a parent there is nothing to show
    std::unique_ptr<SondrelUi> ui;
    try {
        ui = std::make_unique<SondrelUi>();
    } catch (...) {
        return nullptr;
    }
    ui->write = write;
    ui->controller = controller;
    ui->touch = static_cast<const LV2UI_Touch*>(featureData(features, LV2_UI__touch));
    EffectEditor& panel = ui->effect.panel();
    void* window = nullptr;
    {
        EditorHostCall call(&panel);
        panel.open(parent);
        CFrame* frame = panel.getFrame();
        PlatformWindow* platform = frame ? frame->getPlatformWindow() : nullptr;
        window = platform ? platform->nativeHandle() : nullptr;
        if (!window) panel.close(); // no display: the kit fell back to a headless frame
    }
    if (!window) return nullptr;
    *widget = window;
    if (auto* resize = static_cast<const LV2UI_Resize*>(featureData(features, LV2_UI__resize)))
        resize->ui_resize(resize->handle, kPanelWidth, kPanelHeight);
    return ui.release();
}

void cleanup(LV2UI_Handle handle) {
    auto* ui = static_cast<SondrelUi*>(handle);
    {
        EditorHostCall call(&ui->effect.panel());
        ui->effect.panel().close();
    }
    delete ui;
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    auto* ui = static_cast<SondrelUi*>(handle);
    if (format != 0 || size != sizeof(float) || !buffer) return; // only control port values
    float value;
    std::memcpy(&value, buffer, sizeof value);
    if (port < static_cast<uint32_t>(kParameterCount))
        ui->effect.hostChanged(static_cast<int32_t>(port), value);
    else if (port == lv2Port::pitchWheelNow)
        ui->effect.pluginHolds(parameterIndex::pitchWheel, value, tickCountMilliseconds());
    else if (port == lv2Port::keyConstantNow)
        ui->effect.pluginHolds(parameterIndex::keyConstant, value, tickCountMilliseconds());
    else
        ui->display.portEvent(port, value);
}

int idle(LV2UI_Handle handle) {
    auto* ui = static_cast<SondrelUi*>(handle);
    ui->effect.takeChanges(
        [ui](int32_t index, bool grabbed) {
            if (ui->touch) ui->touch->touch(ui->touch->handle, static_cast<uint32_t>(index), grabbed);
        },
        [ui](int32_t index, float value) {
            ui->write(ui->controller, static_cast<uint32_t>(index), sizeof value, 0, &value);
        });
    EffectEditor& panel = ui->effect.panel();
    {
        EditorHostCall call(&panel, false); // the window's own thread is doing the same work
        if (call && panel.isOpen()) panel.idle();
    }
    ui->display.idled();
    return 0;
}

const LV2UI_Idle_Interface kIdleInterface = {idle};

const void* extensionData(const char* uri) {
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdleInterface;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kLv2UiUri, instantiate, cleanup, portEvent, extensionData};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
