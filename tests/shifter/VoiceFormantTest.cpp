// The formant correction of one voice on hand-made magnitude spectra.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "VoiceFixture.h"
#include "shifter/EnvelopeSmoothing.h"

namespace {

// Fills channel 0's magnitudes with f(k) and runs the correction at ratio rho.
template <typename Shape>
void correct(ShifterVoice& voice, float rho, Shape shape)
{
    voice.channels = 1;
    voice.formantRatio = rho;
    for (int k = 0; k < voice.halfSize; ++k) voice.magnitude[0][k] = shape(k);
    voice.correctFormants();
}

TEST(VoiceFormants, FlatSpectrumKeepsItsLevelUntilTheScaledBinLeavesTheSpectrum)
{
    auto voice = fixture::makeVoice(44100.0f);
    const int h = voice->halfSize;
    for (float rho : {2.0f, 1.5f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << "rho " << rho);
        correct(*voice, rho, [](int) { return 1.0f; });
        const float* fm = voice->formantMagnitude[0];
        // Away from the spectrum's edges the envelope of a flat spectrum is
        // about 1 (the smoothing starts from 0 at both ends).
        for (int j = 32; j < h - 32; ++j) {
            if (j * rho >= 32 && j * rho < h - 32) {
                ASSERT_NEAR(fm[j], 1.0f, 0.02f) << "bin " << j;
            } else if (j * rho >= h) {
                // Beyond the last bin: 0.01 of the quotient.
                ASSERT_NEAR(fm[j], 0.01f, 0.0002f) << "bin " << j;
            }
        }
    }
}

TEST(VoiceFormants, EnvelopeIsReadAtTheScaledBin)
{
    auto voice = fixture::makeVoice(44100.0f);
    const int h = voice->halfSize;
    // A smooth rising spectrum is its own envelope, so bin j gets about the
    // magnitude at j * rho.
    auto ramp = [h](double k) { return 1.0 + 3.0 * k / h; };
    for (float rho : {0.5f, 0.75f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "rho " << rho);
        correct(*voice, rho, [&](int k) { return static_cast<float>(ramp(k)); });
        for (int j = 32; j < h - 32 && j * rho < h - 32; ++j)
            ASSERT_NEAR(voice->formantMagnitude[0][j], ramp(j * rho), 0.02 * ramp(j * rho)) << "bin " << j;
    }
}

TEST(VoiceFormants, SilenceStaysAtItsLevel)
{
    auto voice = fixture::makeVoice(44100.0f);
    const int h = voice->halfSize;
    // An envelope floored at 0.01 divides and multiplies alike (up to the
    // last bin, where it leans towards the 0.001 read beyond it).
    correct(*voice, 1.3f, [](int) { return 1e-9f; });
    for (int j = 0; j * 1.3f < h - 1; ++j) ASSERT_NEAR(voice->formantMagnitude[0][j], 1e-9f, 1e-12f) << "bin " << j;
}

TEST(VoiceFormants, CorrectionOnlyRunsWhileTheRatioIsNotOne)
{
    auto voice = fixture::makeVoice(44100.0f);
    const int n = voice->fftSize;
    std::vector<float> x(static_cast<std::size_t>(2 * n));
    for (std::size_t t = 0; t < x.size(); ++t) x[t] = static_cast<float>(std::sin(0.1 * static_cast<double>(t)));
    fixture::stream(*voice, x, 1.0f, 1.0f);
    for (int k = 0; k <= n / 2; ++k) ASSERT_EQ(voice->formantMagnitude[0][k], 0.0f);
    EXPECT_EQ(voice->appliedFormantRatio, 1.0f);
    fixture::stream(*voice, x, 1.0f, 1.25f);
    EXPECT_EQ(voice->appliedFormantRatio, 1.25f);
    EXPECT_GT(voice->formantMagnitude[0][100], 0.0f);
}

} // namespace

namespace {

// A sawtooth of 110 Hz at -4 dBFS (peak 0.631), rich in harmonics up to the
// top of the band.
std::vector<float> sawtooth(std::size_t count, float sampleRate)
{
    const double period = sampleRate / 110.0;
    std::vector<float> x(count);
    for (std::size_t t = 0; t < count; ++t) {
        const double phase = std::fmod(static_cast<double>(t), period) / period;
        x[t] = static_cast<float>(0.631 * (2.0 * phase - 1.0));
    }
    return x;
}

struct ExtremeCase {
    float sampleRate;
    float pitchRatio, formantRatio; // as the bank hands them to a voice
};

class VoiceFormantBound : public testing::TestWithParam<ExtremeCase> {};

// Whatever the ratios, one voice's output peak stays within 12 dB of the
// input's peak (a factor of 4 in amplitude).
TEST_P(VoiceFormantBound, OutputPeakStaysWithinTwelveDecibelsOfTheInput)
{
    const ExtremeCase c = GetParam();
    auto voice = fixture::makeVoice(c.sampleRate);
    const std::size_t n = static_cast<std::size_t>(voice->fftSize);
    const std::vector<float> x = sawtooth(10 * n, c.sampleRate);
    // First a stretch at a lower ratio, so that bins beyond the active ones
    // still hold loud magnitudes when the envelope reads them.
    fixture::stream(*voice, std::vector<float>(x.begin(), x.begin() + 2 * n), 0.5f, 1.0f);
    const std::vector<float> y = fixture::stream(*voice, x, c.pitchRatio, c.formantRatio);
    float inputPeak = 0.0f, outputPeak = 0.0f;
    for (float v : x) inputPeak = std::max(inputPeak, std::fabs(v));
    for (float v : y) outputPeak = std::max(outputPeak, std::fabs(v));
    std::printf("%.0f Hz, pitch ratio %g, formant ratio %g: output peak %.3f (%+.1f dB against the input)\n",
                static_cast<double>(c.sampleRate), static_cast<double>(c.pitchRatio),
                static_cast<double>(c.formantRatio), static_cast<double>(outputPeak),
                20.0 * std::log10(outputPeak / inputPeak));
    EXPECT_LE(outputPeak, 4.0f * inputPeak);
}

// The formant ratio is the pitch ratio over 2^(F/12); the wheels and the
// MIDI offsets reach +-48 semitones each way.
INSTANTIATE_TEST_SUITE_P(Extremes, VoiceFormantBound,
                         testing::Values(ExtremeCase{44100.0f, 1.0f, 256.0f}, ExtremeCase{44100.0f, 1.0f, 1.0f / 256.0f},
                                         ExtremeCase{44100.0f, 4.0f, 16.0f}, ExtremeCase{44100.0f, 4.0f, 1.0f / 64.0f},
                                         ExtremeCase{44100.0f, 0.25f, 64.0f}, ExtremeCase{44100.0f, 0.25f, 1.0f / 16.0f},
                                         ExtremeCase{44100.0f, 2.0f, 0.125f}, ExtremeCase{44100.0f, 0.5f, 8.0f},
                                         ExtremeCase{44100.0f, 16.0f, 4.0f}, ExtremeCase{48000.0f, 1.5f, 0.1f},
                                         ExtremeCase{96000.0f, 4.0f, 1.0f / 64.0f},
                                         ExtremeCase{192000.0f, 0.25f, 64.0f}));

} // namespace

namespace {

// The plain recursion, one bin after the other, as the oracle of the
// segmented smoothing.
void plainSmoothing(std::vector<float>& e, const float* coeff, float eps, float floor)
{
    const int h = static_cast<int>(e.size());
    for (int pass = 0; pass < 2; ++pass) {
        float prev = 0.0f;
        for (int k = h - 1; k >= 0; --k) {
            e[k] = e[k] + coeff[k] * (prev - e[k]) + eps;
            prev = e[k];
        }
        prev = 0.0f;
        for (int k = 0; k < h; ++k) {
            const float v = e[k] + coeff[k] * (prev - e[k]) + eps;
            e[k] = std::max(v, floor);
            prev = v;
        }
    }
}

TEST(VoiceFormants, SegmentedSmoothingAgreesWithThePlainRecursion)
{
    for (float rate : {44100.0f, 192000.0f}) {
        const uint32_t seed = 77;
        SCOPED_TRACE(testing::Message() << "rate " << rate << ", seed " << seed);
        auto voice = fixture::makeVoice(rate);
        const int h = voice->halfSize;
        std::mt19937 random(seed);
        // Magnitudes over six decades, as spectra have them.
        std::uniform_real_distribution<float> decades(-4.0f, 2.0f);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < h; ++k) voice->growth[k] = voice->secondEnvelope[k] = 0.0f;
        std::vector<float> expected[2];
        for (int c = 0; c < 2; ++c) {
            float* e = c == 0 ? voice->growth : voice->secondEnvelope;
            for (int k = 0; k < h; ++k) e[k] = std::pow(10.0f, decades(random));
            expected[c].assign(e, e + h);
            plainSmoothing(expected[c], voice->envelopeCoeff, voice->epsilon, 0.01f);
        }
        float* envelopes[2] = {voice->growth, voice->secondEnvelope};
        const EnvelopeTables tables{voice->envelopeLaneCoeff, voice->envelopeForwardProduct,
                                    voice->envelopeBackwardProduct};
        smoothEnvelopes(envelopes, voice->envelopeWork, 2, tables, h, voice->epsilon, 0.01f);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < h; ++k)
                ASSERT_NEAR(envelopes[c][k], expected[c][k], 2e-6f * expected[c][k]) << "channel " << c << ", bin " << k;
    }
}

} // namespace
