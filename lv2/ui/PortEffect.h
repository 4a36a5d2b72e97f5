#pragma once
// PortEffect: what the editor takes for its effect inside the LV2 UI. The
// editor was made for a VST effect: it reads the effect's parameters, sets
// them (the control the user moves and the controls that follow it) and
// reports them as automation. Here the plug-in is reachable only through its
// ports, so this stand-in keeps the parameters as the host last reported the
// input ports (in its display engine's program, as the VST effect keeps them
// in its engine) and queues every change the editor makes for the host.
//
// It processes no audio: the engine the editor creates is only the record
// the panel's controls read; the UI fills its display fields from the
// plug-in's display outputs (PanelDisplay.h) and never prepares it.
//
// Threads: hostChanged and takeChanges on the host's UI thread; setParameter
// from the editor on whichever thread holds the editor's UI lock (the host's
// UI thread, or the window's event thread during a drag). The queue is
// lock-free, so a drag never waits for the host.
#include <atomic>
#include <cstdint>

#include "editor/EffectEditor.h"
#include "editor/ParameterMailbox.h"
#include "engine/AudioEngine.h"
#include "vst/AudioEffectX.h"

class PortEffect : public AudioEffectX {
public:
    // Creates the editor (which owns the display engine); throws std::bad_alloc.
    PortEffect();

    EffectEditor& panel() { return *editorOfPanel; }
    AudioEngine& displayEngine() { return *engine; }

    // A value the host reports for a parameter port: shown, not sent back.
    void hostChanged(int32_t index, float value);

    // A parameter the plug-in changed by itself (MIDI), from its display
    // outputs: shown as a host's change is, unless the user moved that
    // control within the last kUserWinsMilliseconds (the report may predate
    // the plug-in's taking of the user's value). Host's UI thread.
    void pluginHolds(int32_t index, float value, uint32_t nowMilliseconds);
    static constexpr uint32_t kUserWinsMilliseconds = 500;

    // Calls send(index, value) for each parameter the editor changed since
    // the last call, the latest value of each, in rising index order.
    template <class Send> void takeChanges(Send&& send) { toHost.take(send); }

    // The editor's changes; the host hears of them at the next takeChanges.
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void processReplacing(float**, float**, int32_t) override {}

private:
    AudioEngine* engine = nullptr; // owned by the editor
    EffectEditor* editorOfPanel = nullptr; // owned by the effect (AudioEffect deletes it)
    ParameterMailbox toHost;
    std::atomic<uint32_t> lastUserChange[kParameterCount] = {}; // tick of the editor's last change
    uint32_t lastReportBits[kParameterCount] = {};              // the plug-in's last report, as bits
    bool reported[kParameterCount] = {};
};
