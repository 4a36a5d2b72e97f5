// Streaming through one voice: latency, gain, pitch ratios, frame geometry
// and what the voice leaves alone.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "SignalTools.h"
#include "VoiceFixture.h"

namespace {

// 8 overlapping frames of 0.26 times a Hann window that sums to 1/2 each.
constexpr double kRatioOneGain = 1.04;

TEST(VoiceStreaming, RatioOneDelaysNoiseByExactlyTheFrameSize)
{
    const uint32_t seed = 20261218;
    SCOPED_TRACE(testing::Message() << "noise seed " << seed);
    auto voice = fixture::makeVoice(44100.0f);
    const std::size_t n = static_cast<std::size_t>(voice->fftSize);
    const auto x = testsignal::whiteNoise(12 * n, seed);
    const auto y = fixture::stream(*voice, x, 1.0f);

    // Before the frame size has passed only the spectral leakage of the
    // first frames into their silent start comes out.
    const double early = testsignal::rms(y, 0, n);

    const std::size_t from = 3 * n, to = x.size();
    EXPECT_EQ(testsignal::bestLag(x, y, from, to, 2 * n), n);
    const double gain = testsignal::rms(y, from, to) / testsignal::rms(x, from - n, to - n);
    // Residual after removing the delayed, scaled input.
    double residual = 0.0, energy = 0.0;
    for (std::size_t t = from; t < to; ++t) {
        const double e = y[t] - kRatioOneGain * x[t - n];
        residual += e * e;
        energy += kRatioOneGain * kRatioOneGain * x[t - n] * x[t - n];
    }
    const double residualDb = 10.0 * std::log10(residual / energy);
    std::printf("ratio 1 noise: delay %zu, RMS gain %.4f, residual %.1f dB, RMS before the delay %.2g (input %.2g)\n", n, gain,
                residualDb, early, testsignal::rms(x, 0, n));
    EXPECT_LT(early, 0.003 * testsignal::rms(x, 0, n)); // below -50 dB
    EXPECT_NEAR(gain, kRatioOneGain, 0.01);
    EXPECT_LT(residualDb, -30.0);
}

// The larger frames of the higher rates keep the same contract: the input
// leaves exactly N samples later, scaled by 1.04.
TEST(VoiceStreaming, RatioOneLatencyAtEveryFrameSize)
{
    for (float rate : {48000.0f, 96000.0f, 192000.0f}) {
        const uint32_t seed = 900 + static_cast<uint32_t>(rate / 1000.0f);
        SCOPED_TRACE(testing::Message() << "rate " << rate << ", noise seed " << seed);
        auto voice = fixture::makeVoice(rate);
        const std::size_t n = static_cast<std::size_t>(voice->fftSize);
        const auto x = testsignal::whiteNoise(6 * n, seed);
        const auto y = fixture::stream(*voice, x, 1.0f);
        double residual = 0.0, energy = 0.0;
        for (std::size_t t = 3 * n; t < x.size(); ++t) {
            const double e = y[t] - kRatioOneGain * x[t - n];
            residual += e * e;
            energy += kRatioOneGain * kRatioOneGain * x[t - n] * x[t - n];
        }
        const double residualDb = 10.0 * std::log10(residual / energy);
        std::printf("rate %.0f, N %zu: residual against the input delayed by N and scaled by 1.04: %.1f dB\n",
                    static_cast<double>(rate), n, residualDb);
        EXPECT_LT(residualDb, -30.0);
    }
}

// Frames placed between whole samples at other ratios go back to whole
// samples at ratio 1: after a detour the input again leaves exactly N later.
TEST(VoiceStreaming, RatioOneAfterOtherRatiosDelaysByExactlyTheFrameSize)
{
    const uint32_t seed = 4411;
    SCOPED_TRACE(testing::Message() << "noise seed " << seed);
    auto voice = fixture::makeVoice(44100.0f);
    const std::size_t n = static_cast<std::size_t>(voice->fftSize);
    const auto x = testsignal::whiteNoise(14 * n, seed);
    std::vector<float> y(x.size());
    for (std::size_t t = 0; t < x.size(); ++t) {
        voice->targetRatio = t < 2 * n ? 1.4983071f : t < 4 * n ? 0.7491535f : 1.0f;
        voice->processFrame(&x[t], &y[t], 1);
    }
    EXPECT_EQ(voice->analysisLead, 0.0f);
    EXPECT_EQ(voice->synthesisLag, 0.0f);
    double residual = 0.0, energy = 0.0;
    for (std::size_t t = 8 * n; t < x.size(); ++t) {
        const double e = y[t] - kRatioOneGain * x[t - n];
        residual += e * e;
        energy += kRatioOneGain * kRatioOneGain * x[t - n] * x[t - n];
    }
    EXPECT_EQ(testsignal::bestLag(x, y, 8 * n, x.size(), 2 * n), n);
    EXPECT_LT(10.0 * std::log10(residual / energy), -30.0);
}

// Steps staggered by a bank slot keep the latency: analysis and synthesis
// still fall on the same call.
TEST(VoiceStreaming, StaggeredStepsKeepTheLatency)
{
    for (int slot : {1, 5, 7}) {
        const uint32_t seed = 600 + static_cast<uint32_t>(slot);
        SCOPED_TRACE(testing::Message() << "slot " << slot << ", noise seed " << seed);
        auto voice = fixture::makeVoice(44100.0f);
        voice->staggerSteps(slot, 8);
        const std::size_t n = static_cast<std::size_t>(voice->fftSize);
        const auto x = testsignal::whiteNoise(6 * n, seed);
        const auto y = fixture::stream(*voice, x, 1.0f);
        double residual = 0.0, energy = 0.0;
        for (std::size_t t = 3 * n; t < x.size(); ++t) {
            const double e = y[t] - kRatioOneGain * x[t - n];
            residual += e * e;
            energy += kRatioOneGain * kRatioOneGain * x[t - n] * x[t - n];
        }
        EXPECT_LT(10.0 * std::log10(residual / energy), -30.0);
    }
}

struct ToneCase {
    float ratio;
    double expectedFrequency; // cycles per sample
};

class VoicePitch : public testing::TestWithParam<ToneCase> {};

// A tone of 0.03 cycles per sample comes out at 0.03 r at about its level.
TEST_P(VoicePitch, MovesATone)
{
    const ToneCase c = GetParam();
    auto voice = fixture::makeVoice(44100.0f);
    const std::size_t n = static_cast<std::size_t>(voice->fftSize);
    const double amplitude = 0.5;
    const auto x = testsignal::sine(16 * n, 0.03, amplitude);
    const auto y = fixture::stream(*voice, x, c.ratio);
    const std::size_t from = 4 * n, to = y.size();
    const double f = testsignal::peakFrequency(y, from, to);
    const double level = testsignal::rms(y, from, to) / (amplitude / std::sqrt(2.0));
    const double toneLevel = 2.0 * testsignal::hannAmplitude(y, from, to, f) / amplitude;
    std::printf("ratio %.2f: tone at %.6f cycles/sample (expected %.6f), RMS level %.3f, tone level %.3f\n",
                static_cast<double>(c.ratio), f, c.expectedFrequency, level, toneLevel);
    // The frame spacings average to the ratio exactly: within 0.1 cent.
    EXPECT_NEAR(f / c.expectedFrequency, 1.0, 6e-5);
    EXPECT_GT(toneLevel, 0.85);
    EXPECT_LT(toneLevel, 1.2);
    // Almost all of the output is the shifted tone.
    EXPECT_NEAR(toneLevel / level, 1.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Ratios, VoicePitch,
                         testing::Values(ToneCase{2.0f, 0.06}, ToneCase{0.5f, 0.015}, ToneCase{1.5f, 0.045},
                                         ToneCase{0.75f, 0.0225}, ToneCase{1.0f, 0.03}));

struct GeometryCase {
    float ratio;
    int analysisHop, synthesisLength, synthesisHop, overlapLength, activeBins;
};

class VoiceGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(VoiceGeometry, FollowsTheRatioAtTwoThousandAndFortyEight)
{
    const GeometryCase c = GetParam();
    auto voice = fixture::makeVoice(44100.0f);
    voice->targetRatio = c.ratio;
    voice->reconfigure();
    EXPECT_EQ(voice->currentRatio, c.ratio);
    EXPECT_EQ(voice->analysisHop, c.analysisHop);
    EXPECT_EQ(voice->synthesisLength, c.synthesisLength);
    EXPECT_EQ(voice->synthesisHop, c.synthesisHop);
    EXPECT_EQ(voice->overlapLength, c.overlapLength);
    EXPECT_EQ(voice->activeBins, c.activeBins);
}

INSTANTIATE_TEST_SUITE_P(Ratios, VoiceGeometry,
                         testing::Values(GeometryCase{2.0f, 256, 1024, 128, 896, 512},
                                         // frames 170 2/3 apart: the first hop is 171
                                         GeometryCase{1.5f, 256, 1365, 171, 1194, 682},
                                         GeometryCase{1.0f, 256, 2048, 256, 1792, 1024},
                                         GeometryCase{0.75f, 192, 2048, 256, 1792, 768},
                                         GeometryCase{0.5f, 128, 2048, 256, 1792, 512},
                                         // the bank's clamps: L never below 250, hops never below
                                         // 31; at 96 the analyses space out to 31 x 96 instead
                                         GeometryCase{96.0f, 2976, 250, 31, 219, 10},
                                         GeometryCase{1e-10f, 31, 2048, 256, 1792, 0}));

TEST(VoiceGeometry, ChangeAtTheEndOfASynthesisClearsTheRingBeyondTheNewLength)
{
    const uint32_t seed = 7;
    SCOPED_TRACE(testing::Message() << "noise seed " << seed);
    auto voice = fixture::makeVoice(44100.0f);
    const int n = voice->fftSize;
    const auto x = testsignal::whiteNoise(3 * n + 10, seed);
    fixture::stream(*voice, x, 1.0f);
    std::vector<float> out(1);
    // Run at ratio 2 until the synthesis step that switches the geometry.
    int calls = 0;
    while (voice->currentRatio == 1.0f) {
        voice->targetRatio = 2.0f;
        voice->processFrame(&x[static_cast<std::size_t>(calls)], out.data(), 1);
        ++calls;
        ASSERT_LE(calls, n / 8);
    }
    EXPECT_EQ(voice->synthesisLength, 1024);
    EXPECT_EQ(voice->synthesisHop, 128);
    EXPECT_EQ(voice->overlapLength, 896);
    EXPECT_EQ(voice->activeBins, 512);
    EXPECT_EQ(voice->analysisHop, 256);
    const int base = voice->outputPos - n;
    int nonZero = 0;
    for (int j = 0; j < 1024; ++j) nonZero += voice->outputRing[0][(base + j) & voice->outputMask] != 0.0f;
    EXPECT_GT(nonZero, 1000); // the frame just written stays
    for (int j = 1024; j < 2048; ++j) ASSERT_EQ(voice->outputRing[0][(base + j) & voice->outputMask], 0.0f) << j;
}

TEST(VoiceStreaming, LowestRatioIsSilent)
{
    auto voice = fixture::makeVoice(44100.0f);
    const std::size_t n = static_cast<std::size_t>(voice->fftSize);
    SCOPED_TRACE("noise seed 99");
    const auto x = testsignal::whiteNoise(8 * n, 99);
    const auto y = fixture::stream(*voice, x, 1e-10f);
    EXPECT_EQ(voice->analysisHop, 31);
    EXPECT_EQ(voice->activeBins, 0);
    // Only the first frame, analysed before the geometry changed, makes a sound.
    for (std::size_t t = 2 * n; t < y.size(); ++t) ASSERT_EQ(y[t], 0.0f) << "sample " << t;
    EXPECT_TRUE(voice->silent);
}

TEST(VoiceStreaming, OneChannelTouchesOnlyChannelZero)
{
    auto voice = fixture::makeVoice(44100.0f);
    const int n = voice->fftSize;
    SCOPED_TRACE("noise seed 5");
    const auto x = testsignal::whiteNoise(static_cast<std::size_t>(4 * n), 5);
    float out[2] = {0.0f, 123.0f};
    bool sounded = false;
    for (float sample : x) {
        voice->targetRatio = 1.5f;
        voice->formantRatio = 1.2f; // the formant path honours the channel count too
        voice->processFrame(&sample, out, 1);
        ASSERT_EQ(out[1], 123.0f);
        sounded = sounded || out[0] != 0.0f;
    }
    EXPECT_TRUE(sounded);
    EXPECT_EQ(voice->channels, 1);
    auto allZero = [](const float* p, int count) {
        for (int i = 0; i < count; ++i)
            if (p[i] != 0.0f) return false;
        return true;
    };
    EXPECT_TRUE(allZero(voice->inputRing[1], n));
    EXPECT_TRUE(allZero(voice->outputRing[1], 2 * n));
    EXPECT_TRUE(allZero(voice->lowFrame[1], n + 1));
    EXPECT_TRUE(allZero(voice->highFrame[1], n + 1));
    EXPECT_TRUE(allZero(voice->magnitude[1], n / 2 + 1));
    EXPECT_TRUE(allZero(voice->formantMagnitude[1], n / 2 + 1));
    EXPECT_TRUE(allZero(voice->phaseStep[1], n));
    EXPECT_TRUE(allZero(voice->synthPhasor[1], n));
    EXPECT_FALSE(allZero(voice->formantMagnitude[0], n / 2));
}

TEST(VoiceStreaming, StereoChannelsAreShiftedIndependently)
{
    // Left noise, right silence: the right output stays exactly silent.
    auto voice = fixture::makeVoice(44100.0f);
    const std::size_t n = static_cast<std::size_t>(voice->fftSize);
    SCOPED_TRACE("noise seed 8");
    const auto x = testsignal::whiteNoise(6 * n, 8);
    double left = 0.0;
    for (float sample : x) {
        float in[2] = {sample, 0.0f}, out[2];
        voice->targetRatio = 0.75f;
        voice->processFrame(in, out, 2);
        ASSERT_EQ(out[1], 0.0f);
        left += std::fabs(out[0]);
    }
    EXPECT_GT(left, 0.0);
}

} // namespace

// Pitching down from 96 kHz up, an analysis transforms every (N/M)-th sample
// of its stretched frame with M points, the smallest power of two not below
// N*r: its active bins are those of the full-size analysis, scaled back to
// it, within what the sampled stretch folds in (far below the partials). Up
// to 48 kHz every analysis keeps N points.
TEST(VoiceStreaming, PitchDownAnalysesUseTransformsOfTheFramesOwnSize)
{
    struct Case {
        float rate, ratio;
        int points;
    };
    const Case cases[] = {{44100.0f, 0.25f, 2048}, {96000.0f, 0.6f, 4096}, {96000.0f, 0.3f, 2048},
                          {192000.0f, 0.3f, 4096},  {192000.0f, 0.1f, 1024}, {192000.0f, 1e-10f, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, ratio " << c.ratio);
        auto shortened = fixture::makeVoice(c.rate);
        auto full = fixture::makeVoice(c.rate);
        const int n = shortened->fftSize;
        // Two partials well inside the active bins, over a little noise (seed 8).
        const auto noise = testsignal::whiteNoise(static_cast<std::size_t>(3 * n), 8, 0.01f);
        const auto low = testsignal::sine(noise.size(), 0.004, 0.5), high = testsignal::sine(noise.size(), 0.013, 0.3);
        float out[1];
        for (std::size_t t = 0; t < noise.size(); ++t) {
            const float in = noise[t] + low[t] + high[t];
            for (ShifterVoice* voice : {shortened.get(), full.get()}) {
                voice->targetRatio = c.ratio;
                voice->processFrame(&in, out, 1);
            }
            full->analysisSize = n; // the same steps with the full-size transform
        }
        EXPECT_EQ(shortened->analysisSize, c.points);
        float peak = 0.0f, worst = 0.0f;
        for (int k = 0; k < full->activeBins; ++k) {
            peak = std::max(peak, full->magnitude[0][k]);
            worst = std::max(worst, std::fabs(shortened->magnitude[0][k] - full->magnitude[0][k]));
        }
        if (c.points == n) {
            EXPECT_EQ(worst, 0.0f);
        } else if (full->activeBins > 0) {
            EXPECT_LT(worst, 1e-3f * peak); // -60 dB
        }
    }
}

// Pitching up far enough, a compressed frame ends before the high band's
// window begins and the high band's inverse transform is left out. Where
// that happens, the overlap-add's own positions (as it computes them, in
// single precision) find the window 0 wherever the frame has samples, so
// the output is the same as with the transform.
TEST(VoiceStreaming, HighBandIsLeftOutOnlyWhereItAddsNothing)
{
    for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
        for (float ratio : {4.5f, 8.0f, 10.5f, 11.0f, 12.0f, 16.0f, 40.0f, 96.0f}) {
            for (float lag : {0.0f, 0.5f, 0.99f}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, ratio " << ratio << ", lag " << lag);
                auto voice = fixture::makeVoice(rate);
                const int n = voice->fftSize;
                voice->targetRatio = ratio;
                voice->reconfigure();
                for (int i = 0; i < n; ++i) voice->ratioHistory[i] = ratio;
                voice->synthesisLag = lag;
                if (voice->highBandReachesOutput()) continue;
                const int length = voice->synthesisLength;
                const float step = static_cast<float>(n) / static_cast<float>(length);
                float position = lag * step;
                for (int j = 0; j < length; ++j, position += step) {
                    const float x = (static_cast<float>(j) + lag) * ratio;
                    const int m = std::min(static_cast<int>(position), n);
                    if (x < static_cast<float>(n)) {
                        ASSERT_EQ(voice->synthesisWindow[m], 0.0f) << "position " << j;
                    }
                }
            }
        }
    }
    // It is left out at the deepest shifts the notes and wheels reach (+48 semitones) from 96 kHz up.
    for (float rate : {96000.0f, 192000.0f}) {
        auto voice = fixture::makeVoice(rate);
        voice->targetRatio = 16.0f;
        voice->reconfigure();
        for (int i = 0; i < voice->fftSize; ++i) voice->ratioHistory[i] = 16.0f;
        EXPECT_FALSE(voice->highBandReachesOutput()) << rate;
    }
}
