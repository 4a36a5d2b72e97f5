#pragma once
// ShifterBank: the spectral shifter as the engine sees it. Eight voices; one
// processFrame call per sample frame, told by a BankControl record what to run.
//
// Contract
// - Threads: processFrame runs on the audio thread. Construction,
//   setSampleRate, resetVoices and destruction allocate, free or clear, and
//   must never overlap processFrame (the engine's rebuild guard keeps them
//   apart). While `ready` is false, processFrame returns at once and leaves
//   `out` untouched.
// - Allocation: only setSampleRate allocates. A voice that cannot be built
//   leaves its slot null and the bank treats the slot as silent.
//   processFrame and retireVoice never allocate, lock or block.
// - Latency: fftSize samples (2048 up to 48 kHz, 4096 up to 96 kHz, 8192
//   above); the owner delays its dry signal by the same amount.
// - Ratios: the pitch of a voice is shifted by c^P with c the single-precision
//   2^(1/12) and P = pitchSemitones + the voice's offset, limited to
//   1e-10 .. 96. With "Preserve formants" on its formant ratio is c^P / c^F
//   (F = formantSemitones + offset), else 1. The powers are cached per voice
//   and recomputed only when P or F change; the caches survive setSampleRate.

#include <cstdint>

struct ShifterVoice;

constexpr int kBankVoices = 8;

// One voice's share of a frame, as its owner's voice list has it.
struct BankVoiceControl {
    float semitoneOffset = 0.0f; // added to both the pitch and the formant semitones
    float gain = 0.0f;           // weight in the sum; negative (or NaN) counts as 0
    bool restart = false;        // clear the voice's rings before this frame's sample
};

// Everything the bank reads with one frame; written by its owner before each
// processFrame call.
struct BankControl {
    float pitchSemitones = 0.0f;
    float formantSemitones = 0.0f;
    bool preserveFormants = false; // formant ratio c^P / c^F, else 1
    bool singleVoice = true;       // voice 0 alone, with voices[0]'s offset (its gain and restart unused)
    int32_t voiceCount = 0;        // otherwise voices 0 .. voiceCount - 1 run (at most kBankVoices)
    BankVoiceControl voices[kBankVoices];
};

struct ShifterBank {
    int32_t fftSize = 0;                          // N of all voices; the plug-in's latency
    ShifterVoice* voiceSlots[kBankVoices] = {};   // owned; null until the first setSampleRate
    float pitchRatio[kBankVoices] = {};           // c^P per voice
    float formantCorrection[kBankVoices] = {};    // c^P / c^F per voice
    float lastPitchSemitones[kBankVoices] = {};   // cache keys; -12312330 after construction
    float lastFormantSemitones[kBankVoices] = {};
    bool ready = false;
    bool voiceZeroRan = false;                    // voice 0 was processed in the previous frame
    float setupRate = 0.0f;                       // the rate the voices were built for; 0 while not ready
    uint32_t frameClock = 0;                      // frames since the voices were built or reset (their step grid)

    ShifterBank();
    ~ShifterBank();
    ShifterBank(const ShifterBank&) = delete;
    ShifterBank& operator=(const ShifterBank&) = delete;

    // Set-up thread. Rebuilds the voices for sampleRate (Hz), the rate of the
    // owning instance.
    void setSampleRate(float sampleRate);

    // Set-up thread. Clears the signal state of every built voice.
    void resetVoices();

    // Audio thread. in: `channels` samples; out: room for two samples, both
    // set (channels beyond the ones in use to 0). channels is 1 or 2.
    void processFrame(const BankControl& control, const float* in, float* out, int channels);

    // Audio thread. The voice in slot `finished` is done and the one in slot
    // `last` takes its place in the owner's list: the two swap slots, so the
    // moving voice keeps its state, and the finished one rests in `last` until
    // it is restarted.
    void retireVoice(int finished, int last);

    // Audio thread, per voice v: refresh the cached ratios for the frame's
    // settings plus the voice's semitone offset, and hand them to the voice
    // in slot v (non-null).
    // Runs every frame for every voice (so it is inline): the ratios are
    // recomputed only when a voice's pitch or formant position moved.
    void updateRatios(int v, const BankControl& control, float semitoneOffset)
    {
        const float p = control.pitchSemitones + semitoneOffset;
        const float f = control.formantSemitones + semitoneOffset;
        if (p != lastPitchSemitones[v] || f != lastFormantSemitones[v]) recomputeRatios(v, p, f);
    }
    void recomputeRatios(int v, float pitchSemitones, float formantSemitones); // the slow part of updateRatios
    void setVoiceInputs(int v, bool preserveFormants);
};
