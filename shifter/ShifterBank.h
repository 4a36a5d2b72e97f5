#pragma once
// ShifterBank: the spectral shifter as the engine sees it. Eight voices and the
// two dry delay lines; one processFrame call per sample frame.
//
// Contract
// - Threads: processFrame runs on the audio thread. Construction,
//   setSampleRate and destruction allocate and free, and must never overlap
//   processFrame (the engine's rebuild guard keeps them apart). While `ready`
//   is false, processFrame returns at once and leaves `out` untouched.
// - Allocation: only construction and setSampleRate allocate. When the dry
//   delay buffers cannot be allocated the bank stays not ready (silent); a
//   voice that cannot be built leaves its slot null and the bank treats the
//   slot as silent. processFrame never allocates, locks or blocks.
// - Latency: fftSize samples (2048 up to 48 kHz, 4096 up to 96 kHz, 8192
//   above); each dry delay line has that length after setSampleRate.
// - Ratios: the pitch of a voice is shifted by c^P with c the single-precision
//   2^(1/12) and P = pitchSemitones + the voice's offset, limited to
//   1e-10 .. 96. With "Preserve formants" on its formant ratio is c^P / c^F
//   (F = formantSemitones + offset), else 1. The powers are cached per voice
//   and recomputed only when P or F change; the caches survive setSampleRate.

#include <cstdint>

#include "DelayLine.h"

struct AudioEngine;
struct ShifterVoice;

constexpr int kBankVoices = 8;

struct ShifterBank {
    int32_t fftSize = 0;                          // N of all voices; the plug-in's latency
    ShifterVoice* voiceSlots[kBankVoices] = {};   // owned; null until the first setSampleRate
    DelayLine dryDelay[2];                        // dry-path delays, stepped by the engine
    float pitchRatio[kBankVoices] = {};           // c^P per voice
    float formantCorrection[kBankVoices] = {};    // c^P / c^F per voice
    float lastPitchSemitones[kBankVoices] = {};   // cache keys; -12312330 after construction
    float lastFormantSemitones[kBankVoices] = {};
    float pitchSemitones = 0.0f;                  // written by the engine before every frame
    float formantSemitones = 0.0f;
    AudioEngine* engine = nullptr;                // read for its switches and voice list
    bool ready = false;
    bool voiceZeroRan = false;                    // voice 0 was processed in the previous frame

    explicit ShifterBank(AudioEngine* engine);
    ~ShifterBank();
    ShifterBank(const ShifterBank&) = delete;
    ShifterBank& operator=(const ShifterBank&) = delete;

    // Set-up thread. Rebuilds voices and delay lines for sampleRate (Hz), the
    // rate of the owning instance.
    void setSampleRate(float sampleRate);

    // Audio thread. in: `channels` samples; out: room for two samples, both
    // set (channels beyond the ones in use to 0). channels is 1 or 2.
    void processFrame(const float* in, float* out, int channels);

    // Audio thread, per voice v: refresh the cached ratios for the voice's
    // semitone offset, and hand them to the voice in slot v (non-null).
    void updateRatios(int v, float semitoneOffset);
    void setVoiceInputs(int v, bool preserveFormants);
};
