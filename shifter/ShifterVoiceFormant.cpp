// ShifterVoice formant correction: keeps each bin's fine structure (magnitude
// over a smooth envelope) and multiplies it by the envelope read at
// formantRatio times the bin. Runs inside the analysis step, after the phase
// steps, only while formantRatio != 1. Audio thread only.

#include "shifter/ShifterVoice.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kEnvelopeFloor = 0.01f;  // bounds the division by the envelope
constexpr float kEnvelopeBeyond = 0.001f; // envelope read just past the last bin
constexpr float kOutsideFactor = 0.01f;  // bins whose scaled position falls past the spectrum

} // namespace

void ShifterVoice::correctFormants()
{
    const int32_t h = halfSize;
    const float bins = static_cast<float>(h);
    const float rho = formantRatio;
    const float eps = epsilon;
    float* envelope = growth; // the growth ratios are no longer needed
    envelope[h] = kEnvelopeBeyond;
    for (int32_t ch = 0; ch < channels; ++ch) {
        const float* mag = magnitude[ch];
        float* corrected = formantMagnitude[ch];
        std::memcpy(envelope, mag, sizeof(float) * static_cast<std::size_t>(h));

        // Two passes of a one-pole filter across frequency, backward then forward.
        for (int pass = 0; pass < 2; ++pass) {
            float prev = 0.0f;
            for (int32_t k = h - 1; k >= 0; --k) {
                envelope[k] = envelope[k] + envelopeCoeff[k] * (prev - envelope[k]) + eps;
                prev = envelope[k];
            }
            prev = 0.0f;
            for (int32_t k = 0; k < h; ++k) {
                const float v = envelope[k] + envelopeCoeff[k] * (prev - envelope[k]) + eps;
                envelope[k] = std::max(v, kEnvelopeFloor);
                prev = v;
            }
        }

        for (int32_t k = 0; k < h; ++k) corrected[k] = mag[k] / envelope[k];
        for (int32_t j = 0; j < h; ++j) {
            const float x = static_cast<float>(j) * rho;
            // Written so that a NaN or infinite ratio also lands here.
            if (!(x >= 0.0f && x < bins)) {
                corrected[j] *= kOutsideFactor;
                continue;
            }
            const int32_t k = static_cast<int32_t>(x);
            corrected[j] *= envelope[k] + (envelope[k + 1] - envelope[k]) * (x - static_cast<float>(k));
        }
    }
}
