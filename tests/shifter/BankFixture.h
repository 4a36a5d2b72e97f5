#pragma once
// An engine record whose bank has been set up for a sample rate, driven frame
// by frame through the bank directly.

#include <cmath>
#include <vector>

#include "engine/AudioEngine.h"
#include "shifter/ShifterBank.h"
#include "shifter/ShifterVoice.h"

namespace fixture {

struct Bank {
    AudioEngine engine; // its constructor creates the (not ready) bank
    ShifterBank& bank;
    float sampleRate;

    explicit Bank(float rate = 44100.0f) : bank(*engine.bank), sampleRate(rate) { bank.setSampleRate(sampleRate); }

    void constantMode(bool on) { engine.constantMode.store(on ? 1 : 0, std::memory_order_relaxed); }
    void preserveFormants(bool on) { engine.preserveFormants.store(on ? 1 : 0, std::memory_order_relaxed); }

    // One mono frame; returns out[0] (out[1] must come back 0).
    float frame(float in, float pitch = 0.0f, float formant = 0.0f)
    {
        bank.pitchSemitones = pitch;
        bank.formantSemitones = formant;
        float out[2] = {99.0f, 99.0f};
        bank.processFrame(&in, out, 1);
        return out[0];
    }

    std::vector<float> run(const std::vector<float>& x, float pitch = 0.0f, float formant = 0.0f)
    {
        std::vector<float> y(x.size());
        for (std::size_t t = 0; t < x.size(); ++t) y[t] = frame(x[t], pitch, formant);
        return y;
    }
};

// c^x with c the single-precision 2^(1/12), in long double.
inline long double semitones(long double x)
{
    return std::exp2(x * std::log2(static_cast<long double>(1.0594631433486938f)));
}

} // namespace fixture
