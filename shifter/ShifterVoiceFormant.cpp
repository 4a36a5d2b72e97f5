// ShifterVoice formant correction: keeps each bin's fine structure (magnitude
// over a smooth envelope) and multiplies it by the envelope read at
// formantRatio times the bin. Runs inside the analysis step, after the phase
// steps, only while formantRatio != 1. Audio thread only.

#include "shifter/ShifterVoice.h"

#include "shifter/EnvelopeSmoothing.h"
#include "shifter/SimdFloat4.h"

#include <algorithm>
#include <cmath>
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
// (at most +11.5 dB over a table of extreme ratios). Within the usual settings
// (formants moved by up to an octave on voices and instruments) a frame
// stays inside the bounds and is left exactly as it is.
constexpr float kMostSumGain = 1.5f;
constexpr float kMostBinGain = 8.0f;
// Where the partials keep their phases together, a frame's peak follows the
// sum of its magnitudes, its energy the sum of their squares. A correction
// that flattens the spectrum (at extreme ratios every bin gains up to the
// cap) raises that sum against the energy, and a sawtooth comes out as a
// train of pulses 13 dB above the input's peak. So the allowed sum shrinks by
// as much as the flatness (sum over root of the sum of squares) grows beyond
// kMostFlattening times the plain frame's. Moving the formants of a voice or
// a sawtooth by up to an octave flattens by at most 1.65 times.
constexpr float kMostFlattening = 2.0f;

// corrected[j] = mag[j] / envelope[j] * (the envelope read at j * rho) for C
// channels, positions j = from .. h - 1.
template <int C>
void readEnvelopesOneByOne(float* const* envelopes, float* const* mags, float* const* corrected, int32_t from,
                           int32_t h, float rho)
{
    const float bins = static_cast<float>(h);
    for (int32_t j = from; j < h; ++j) {
        for (int ch = 0; ch < C; ++ch) corrected[ch][j] = mags[ch][j] / envelopes[ch][j];
        const float x = static_cast<float>(j) * rho;
        // Written so that a NaN or infinite ratio also lands here.
        if (!(x >= 0.0f && x < bins)) {
            for (int ch = 0; ch < C; ++ch) corrected[ch][j] *= kOutsideFactor;
            continue;
        }
        const int32_t k = static_cast<int32_t>(x);
        const float f = x - static_cast<float>(k);
        for (int ch = 0; ch < C; ++ch) {
            const float* envelope = envelopes[ch];
            corrected[ch][j] *= envelope[k] + (envelope[k + 1] - envelope[k]) * f;
        }
    }
}

// The same, four positions at a time with the positions shared by the
// channels; each lane does the operations above in their order.
template <int C>
void readEnvelopes(float* const* envelopes, float* const* mags, float* const* corrected, int32_t h, float rho)
{
    int32_t j = 0;
#if SONDREL_SIMD_SSE
    const __m128 bins = _mm_set1_ps(static_cast<float>(h)), ratio = _mm_set1_ps(rho);
    const __m128 outside = _mm_set1_ps(kOutsideFactor);
    for (; j + 4 <= h; j += 4) {
        const __m128 x = _mm_mul_ps(_mm_cvtepi32_ps(_mm_setr_epi32(j, j + 1, j + 2, j + 3)), ratio);
        const __m128 inside = _mm_and_ps(_mm_cmpge_ps(x, _mm_setzero_ps()), _mm_cmplt_ps(x, bins));
        const __m128 xInside = _mm_and_ps(x, inside); // positions outside read element 0, unused
        const __m128i whole = _mm_cvttps_epi32(xInside);
        const __m128 f = _mm_sub_ps(xInside, _mm_cvtepi32_ps(whole));
        alignas(16) int32_t k[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(k), whole);
        for (int ch = 0; ch < C; ++ch) {
            const float* e = envelopes[ch];
            const __m128 quotient = _mm_div_ps(_mm_load_ps(mags[ch] + j), _mm_load_ps(e + j));
            const __m128 a = _mm_setr_ps(e[k[0]], e[k[1]], e[k[2]], e[k[3]]);
            const __m128 b = _mm_setr_ps(e[k[0] + 1], e[k[1] + 1], e[k[2] + 1], e[k[3] + 1]);
            const __m128 read = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
            const __m128 factor = _mm_or_ps(_mm_and_ps(inside, read), _mm_andnot_ps(inside, outside));
            _mm_store_ps(corrected[ch] + j, _mm_mul_ps(quotient, factor));
        }
    }
#endif
    readEnvelopesOneByOne<C>(envelopes, mags, corrected, j, h, rho);
}

struct GainSums {
    float plain, gained, plainSquares, gainedSquares;
};

// Caps each corrected bin at kMostBinGain times its plain magnitude and sums
// the plain and the capped magnitudes and their squares per channel, each sum
// in the order of the bins. The channels' sums run side by side: each add
// waits only for its own sum's previous one.
template <int C>
void sumGains(float* const* mags, float* const* corrected, int32_t bins, GainSums* sums)
{
    GainSums local[C] = {}; // kept apart from the arrays written, so they stay in registers
    for (int32_t k = 0; k < bins; ++k) {
        for (int ch = 0; ch < C; ++ch) {
            const float m = mags[ch][k];
            const float c = std::min(corrected[ch][k], kMostBinGain * m);
            corrected[ch][k] = c;
            local[ch].plain += m;
            local[ch].gained += c;
            local[ch].plainSquares += m * m;
            local[ch].gainedSquares += c * c;
        }
    }
    for (int ch = 0; ch < C; ++ch) sums[ch] = local[ch];
}

} // namespace

void ShifterVoice::correctFormants()
{
    const int32_t h = halfSize;
    const float rho = formantRatio;
    float* envelopes[2] = {growth, secondEnvelope}; // the growth ratios are no longer needed
    for (int32_t ch = 0; ch < channels; ++ch) {
        std::memcpy(envelopes[ch], magnitude[ch], sizeof(float) * static_cast<std::size_t>(h));
        envelopes[ch][h] = kEnvelopeBeyond;
    }
    const EnvelopeTables tables{envelopeLaneCoeff, envelopeForwardProduct, envelopeBackwardProduct};
    smoothEnvelopes(envelopes, envelopeWork, channels, tables, h, epsilon, kEnvelopeFloor);

    const int32_t count = channels < 2 ? 1 : 2;
    if (count == 2) readEnvelopes<2>(envelopes, magnitude, formantMagnitude, h, rho);
    else readEnvelopes<1>(envelopes, magnitude, formantMagnitude, h, rho);
    limitGain();
}

// Caps each corrected bin at kMostBinGain times its plain magnitude, and
// scales a channel's corrected bins down where their sum would exceed
// kMostSumGain times the sum of its plain bins, less where the correction
// flattens the spectrum by more than kMostFlattening. Only the bins the
// synthesis uses count.
void ShifterVoice::limitGain()
{
    const int32_t bins = std::min(std::max<int32_t>(activeBins, 0), halfSize);
    GainSums sums[2];
    if (channels < 2) sumGains<1>(magnitude, formantMagnitude, bins, sums);
    else sumGains<2>(magnitude, formantMagnitude, bins, sums);
    for (int32_t ch = 0; ch < channels; ++ch) {
        float* corrected = formantMagnitude[ch];
        const float plain = sums[ch].plain, gained = sums[ch].gained;
        const float plainSquares = sums[ch].plainSquares, gainedSquares = sums[ch].gainedSquares;
        float allowed = kMostSumGain * plain;
        // (gained / sqrt(gainedSquares)) / (plain / sqrt(plainSquares)), NaN when a sum is 0
        const float flattening = std::sqrt(plainSquares / gainedSquares) * (gained / plain);
        if (flattening > kMostFlattening) allowed *= kMostFlattening / flattening;
        if (!(gained > allowed)) continue; // within the bound (or nothing to scale)
        const float scale = allowed / gained;
        for (int32_t k = 0; k < halfSize; ++k) corrected[k] *= scale;
    }
}
