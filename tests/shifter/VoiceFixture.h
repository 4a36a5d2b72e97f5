#pragma once
// A ShifterVoice built the way the bank builds it for a given sample rate,
// and a mono/stereo streaming helper.

#include <memory>
#include <vector>

#include "shifter/ShifterVoice.h"

namespace fixture {

struct RateSetup {
    int fftSize;
    float rateScale;
};

// The transform size and rate scale the bank chooses for sampleRate.
inline RateSetup setupFor(float sampleRate)
{
    if (sampleRate <= 48000.0f) return {2048, sampleRate * 2.2675737e-5f};
    if (sampleRate <= 96000.0f) return {4096, sampleRate * 1.5625e-5f};
    return {8192, sampleRate * 1.0416667e-5f};
}

inline std::unique_ptr<ShifterVoice> makeVoice(float sampleRate = 44100.0f)
{
    const RateSetup s = setupFor(sampleRate);
    return std::make_unique<ShifterVoice>(s.fftSize, s.rateScale, sampleRate);
}

// Streams a mono signal through the voice at a fixed pitch ratio (and
// formant ratio), one sample frame per call.
inline std::vector<float> stream(ShifterVoice& voice, const std::vector<float>& in, float ratio,
                                 float formantRatio = 1.0f)
{
    std::vector<float> out(in.size());
    for (std::size_t t = 0; t < in.size(); ++t) {
        voice.targetRatio = ratio;
        voice.formantRatio = formantRatio;
        voice.processFrame(&in[t], &out[t], 1);
    }
    return out;
}

} // namespace fixture
