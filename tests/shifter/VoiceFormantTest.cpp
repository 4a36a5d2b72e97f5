// The formant correction of one voice on hand-made magnitude spectra.

#include <gtest/gtest.h>

#include <cmath>

#include "VoiceFixture.h"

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
