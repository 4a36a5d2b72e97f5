#pragma once
// ShifterBank: the spectral shifter as the engine sees it. Eight voices and the
// two dry delay lines; one processFrame call per sample frame.
//
// Threads: processFrame runs on the audio thread. Construction, setSampleRate
// and destruction allocate and free, and must never overlap processFrame (the
// engine's rebuild guard keeps them apart). While `ready` is false,
// processFrame returns at once and leaves `out` untouched.

#include <cstdint>

#include "DelayLine.h"

struct AudioEngine;
struct ShifterVoice;

constexpr int kBankVoices = 8;

struct ShifterBank {
    int32_t fftSize = 0;                          // N of all voices; the plug-in's latency
    ShifterVoice* voiceSlots[kBankVoices] = {};   // owned; null until the first setSampleRate
    DelayLine dryDelay[2];                        // dry-path delays, stepped by the engine
    float pitchRatio[kBankVoices] = {};
    float formantCorrection[kBankVoices] = {};
    float lastPitchSemitones[kBankVoices] = {};
    float lastFormantSemitones[kBankVoices] = {};
    float pitchSemitones = 0.0f;                  // written by the engine before every frame
    float formantSemitones = 0.0f;
    AudioEngine* engine = nullptr;                // read for its switches and voice list
    bool ready = false;

    explicit ShifterBank(AudioEngine* engine);
    ~ShifterBank();
    ShifterBank(const ShifterBank&) = delete;
    ShifterBank& operator=(const ShifterBank&) = delete;

    // Rebuilds voices and delay lines for the process-wide current sample rate.
    void setSampleRate();

    // Audio thread. in: `channels` samples; out: room for two samples.
    void processFrame(const float* in, float* out, int channels);
};
