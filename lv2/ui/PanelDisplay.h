#pragma once
// PanelDisplay: the plug-in's display outputs (Lv2Ports.h) into the display
// engine the panel's controls read, so that they draw what they draw from
// the running engine in the VST build.
//
// The editor redraws a wheel while the engine's settle count says it moves;
// that count belongs to the audio thread, which the UI does not have. Here a
// wheel counts as moving from a change of its position until an idle passes
// without one.
//
// The input level only raises the display engine's peak; the editor's lamp
// lowers it as it fades, as in the VST build.
//
// Threads: the host's UI thread (port events and idle). The fields written
// are the engine's relaxed atomics, which the window's event thread reads.
#include <cstdint>

#include "engine/AudioEngine.h"

class PanelDisplay {
public:
    explicit PanelDisplay(AudioEngine& engine) : engine(engine) {}

    // A display port's value; answers false for any other port. Values a
    // plug-in could not have written (NaN, beyond the port's range) are
    // clamped or ignored.
    bool portEvent(uint32_t port, float value);

    // After the editor's idle: wheels that did not move since the last one
    // have settled.
    void idled();

private:
    AudioEngine& engine;
    bool pitchMoved = false;
    bool formantMoved = false;
};
