// ShifterVoice formant correction: keeps each bin's fine structure (magnitude
// over a smooth envelope) and multiplies it by the envelope read at
// formantRatio times the bin. Runs inside the analysis step, after the phase
// steps, only while formantRatio != 1. Audio thread only.

#include "shifter/ShifterVoice.h"

#include "shifter/EnvelopeSmoothing.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kEnvelopeFloor = 0.01f;  // bounds the division by the envelope
constexpr float kEnvelopeBeyond = 0.001f; // envelope read just past the last bin
constexpr float kOutsideFactor = 0.01f;  // bins whose scaled position falls past the spectrum
// The bound of the correction. Read at a ratio far from 1, an envelope peak
// can land on bins whose own envelope lies at the floor, and the quotient
// would reach a hundred times the input (+40 dB). So no bin gains more than
// 8 times (+18 dB), and the corrected magnitudes of a frame sum to at most
// 1.5 times its plain ones: a frame's peak is at most the sum of its
// magnitudes, and a voice's output peak stays within 12 dB of its input's
// (at most +11 dB over a table of extreme ratios). Within the usual settings
// (formants moved by up to an octave on voices and instruments) a frame
// stays inside both bounds and is left exactly as it is.
constexpr float kMostSumGain = 1.5f;
constexpr float kMostBinGain = 8.0f;

} // namespace

void ShifterVoice::correctFormants()
{
    const int32_t h = halfSize;
    const float bins = static_cast<float>(h);
    const float rho = formantRatio;
    float* envelopes[2] = {growth, secondEnvelope}; // the growth ratios are no longer needed
    for (int32_t ch = 0; ch < channels; ++ch) {
        std::memcpy(envelopes[ch], magnitude[ch], sizeof(float) * static_cast<std::size_t>(h));
        envelopes[ch][h] = kEnvelopeBeyond;
    }
    const EnvelopeTables tables{envelopeLaneCoeff, envelopeForwardProduct, envelopeBackwardProduct};
    smoothEnvelopes(envelopes, envelopeWork, channels, tables, h, epsilon, kEnvelopeFloor);

    for (int32_t ch = 0; ch < channels; ++ch) {
        const float* mag = magnitude[ch];
        const float* envelope = envelopes[ch];
        float* corrected = formantMagnitude[ch];
        for (int32_t k = 0; k < h; ++k) corrected[k] = mag[k] / envelope[k];
    }
    // The envelope read at j * rho: the position is the same for both channels.
    for (int32_t j = 0; j < h; ++j) {
        const float x = static_cast<float>(j) * rho;
        // Written so that a NaN or infinite ratio also lands here.
        if (!(x >= 0.0f && x < bins)) {
            for (int32_t ch = 0; ch < channels; ++ch) formantMagnitude[ch][j] *= kOutsideFactor;
            continue;
        }
        const int32_t k = static_cast<int32_t>(x);
        const float f = x - static_cast<float>(k);
        for (int32_t ch = 0; ch < channels; ++ch) {
            const float* envelope = envelopes[ch];
            formantMagnitude[ch][j] *= envelope[k] + (envelope[k + 1] - envelope[k]) * f;
        }
    }
    limitGain();
}

// Caps each corrected bin at kMostBinGain times its plain magnitude, and
// scales a channel's corrected bins down where their sum would exceed
// kMostSumGain times the sum of its plain bins. Only the bins the synthesis
// uses count.
void ShifterVoice::limitGain()
{
    const int32_t bins = std::min(std::max<int32_t>(activeBins, 0), halfSize);
    for (int32_t ch = 0; ch < channels; ++ch) {
        const float* mag = magnitude[ch];
        float* corrected = formantMagnitude[ch];
        float plain = 0.0f, gained = 0.0f;
        for (int32_t k = 0; k < bins; ++k) {
            corrected[k] = std::min(corrected[k], kMostBinGain * mag[k]);
            plain += mag[k];
            gained += corrected[k];
        }
        if (!(gained > kMostSumGain * plain)) continue; // within the bound (or nothing to scale)
        const float scale = kMostSumGain * plain / gained;
        for (int32_t k = 0; k < halfSize; ++k) corrected[k] *= scale;
    }
}
