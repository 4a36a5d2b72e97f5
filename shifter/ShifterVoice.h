#pragma once
// ShifterVoice: one complete one- or two-channel phase-vocoder pitch and
// formant shifter with a fixed latency of fftSize samples.
// (Placeholder until the voice is built: only what the engine calls.)

struct ShifterVoice {
    void reset() {}
};
