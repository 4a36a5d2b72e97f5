#pragma once
// PortEffect: what the editor takes for its effect inside the LV2 UI. The
// editor was made for a VST effect: it reads the effect's parameters, sets
// them (the control the user moves and the controls that follow it) and
// reports them as automation. Here the plug-in is reachable only through its
// ports, so this stand-in keeps the parameters as the host last reported the
// input ports (in its display engine's program, as the VST effect keeps them
// in its engine) and queues every change the editor makes for the host, with
// the edit gestures (a drag's begin and end) that a VST host would hear of.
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

    // The editor's changes since the last call, for the host: touch(index,
    // true) for each control the user took hold of, send(index, value) for
    // each parameter changed (the latest value of each, in rising index
    // order), then touch(index, false) for each control let go of and not
    // taken hold of again meanwhile.
    template <class Touch, class Send> void takeChanges(Touch&& touch, Send&& send) {
        const uint32_t taken = takenBits.exchange(0, std::memory_order_acquire);
        const uint32_t released = releasedBits.exchange(0, std::memory_order_acquire);
        for (int32_t i = 0; i < kParameterCount; ++i)
            if (taken & (uint32_t(1) << i)) touch(i, true);
        toHost.take(send);
        for (int32_t i = 0; i < kParameterCount; ++i)
            if ((released & (uint32_t(1) << i)) && !held[i].load(std::memory_order_relaxed)) touch(i, false);
    }

    // The editor's changes; the host hears of them at the next takeChanges.
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void processReplacing(float**, float**, int32_t) override {}

private:
    AudioEngine* engine = nullptr; // owned by the editor
    EffectEditor* editorOfPanel = nullptr; // owned by the effect (AudioEffect deletes it)
    // The editor's edit gestures arrive as its host calls (begin and end edit).
    static intptr_t editorHostCall(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                   float opt);
    void gesture(int32_t index, bool taken);

    ParameterMailbox toHost;
    std::atomic<uint32_t> takenBits{0}, releasedBits{0}; // gestures since the last takeChanges
    std::atomic<bool> held[kParameterCount] = {};
    std::atomic<uint32_t> lastUserChange[kParameterCount] = {}; // tick of the editor's last change
    uint32_t lastReportBits[kParameterCount] = {};              // the plug-in's last report, as bits
    bool reported[kParameterCount] = {};
};
