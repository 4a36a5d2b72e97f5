#pragma once
// The display outputs of the LV2 plug-in (Lv2Ports.h): after each run they
// carry what the engine publishes for an editor, so that the plug-in's UI,
// which reaches the plug-in only through ports, draws what the VST editor
// draws from the engine itself, and the parameters MIDI changes inside the
// plug-in, which the host's input ports do not follow.
//
// The input level: the engine only ever raises its peak (the VST editor
// lowers it as its lamp fades). Here it is taken and cleared every 40 ms of
// audio, and the port holds the higher of the last two such windows, so a
// host that passes outputs to its UI only now and then (30 times a second is
// usual) misses no peak; the UI fades the lamp itself.
//
// Threads: connect from the host's main thread while no run is in progress;
// write from the audio thread only. No allocation, no locks.
#include <cstdint>

#include "engine/AudioEngine.h"
#include "lv2/Lv2Ports.h"

class DisplayOutputs {
public:
    // port is one of the display ports; any other index is ignored.
    void connect(uint32_t port, float* data);
    // After the run of `frames` frames at sampleRate.
    void write(AudioEngine& engine, uint32_t frames, float sampleRate);

    static constexpr float kPeakWindowSeconds = 0.04f;

private:
    float* ports[lv2Port::count - lv2Port::firstDisplay] = {};
    float previousWindowPeak = 0.0f;
    double windowFrames = 0.0;
};
