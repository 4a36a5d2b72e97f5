#pragma once
// A bank set up for a sample rate and driven frame by frame with a control
// record, as its owner drives it.

#include <cmath>
#include <vector>

#include "shifter/ShifterBank.h"
#include "shifter/ShifterVoice.h"

namespace fixture {

struct Bank {
    ShifterBank bank;
    BankControl control; // constant mode, no formant preservation
    float sampleRate;

    explicit Bank(float rate = 44100.0f) : sampleRate(rate) { bank.setSampleRate(sampleRate); }

    void constantMode(bool on) { control.singleVoice = on; }
    void preserveFormants(bool on) { control.preserveFormants = on; }

    // One mono frame; returns out[0] (out[1] must come back 0). A restart is
    // asked for one frame only, as the owner hands it over.
    float frame(float in, float pitch = 0.0f, float formant = 0.0f)
    {
        control.pitchSemitones = pitch;
        control.formantSemitones = formant;
        float out[2] = {99.0f, 99.0f};
        bank.processFrame(control, &in, out, 1);
        for (BankVoiceControl& voice : control.voices) voice.restart = false;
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
