// The frame work of a voice: onset detection and spreading, the partials,
// the phase advance of steady tones and of partials, and the clearing of a
// silent channel.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <complex>
#include <map>
#include <set>
#include <vector>

#include "SignalTools.h"
#include "VoiceFixture.h"

namespace {

// Puts a magnitude-sum profile into a one-channel voice (magnitude S[k] at
// every bin, 1.0 where the profile says nothing) with a previous sum equal to
// it, except at the seed bins whose previous sum is half (growth 2), and runs
// measureBins. Returns the bins that end up as onsets.
std::set<int> onsetsFor(ShifterVoice& voice, const std::map<int, float>& profile, const std::set<int>& seeds,
                        int activeBins)
{
    const int h = voice.halfSize;
    voice.channels = 1;
    voice.activeBins = activeBins;
    for (int k = 0; k < h; ++k) {
        const auto it = profile.find(k);
        const float s = it == profile.end() ? 1.0f : it->second;
        voice.lowFrame[0][k] = s;
        voice.lowFrame[0][h + k] = 0.0f;
        voice.prevMagnitudeSum[k] = seeds.count(k) ? s / 2.0f : s;
        voice.onsetAge[k] = 3;
    }
    voice.measureBins();
    std::set<int> onsets;
    for (int k = 0; k < activeBins; ++k)
        if (voice.onsetAge[k] == 0) onsets.insert(k);
    return onsets;
}

TEST(VoiceOnsets, GrowthAgainstTheThresholdRamp)
{
    auto voice = fixture::makeVoice(44100.0f);
    const int h = voice->halfSize;
    struct Case {
        float growth;
        int bin;
        bool onset;
    };
    // Bin 0 has threshold 1.5, bins from the ramp's end (18) up 1.3.
    const Case cases[] = {{1.4f, 0, false}, {1.6f, 0, true}, {1.4f, 18, true},  {1.4f, 900, true},
                          {1.2f, 18, false}, {1.2f, 0, false}, {1.45f, 17, true}, {1.45f, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "growth " << c.growth << " at bin " << c.bin);
        // A flat spectrum that grew by the same factor everywhere: no peaks to spread.
        voice->channels = 1;
        voice->activeBins = h;
        for (int k = 0; k < h; ++k) {
            voice->lowFrame[0][k] = c.growth;
            voice->lowFrame[0][h + k] = 0.0f;
            voice->prevMagnitudeSum[k] = 1.0f;
            voice->onsetAge[k] = 3;
        }
        voice->measureBins();
        EXPECT_EQ(voice->onsetAge[c.bin] == 0, c.onset);
        for (int k = 0; k < h; ++k)
            ASSERT_EQ(voice->onsetAge[k] == 0, c.growth > voice->onsetThreshold[k]) << "bin " << k;
        EXPECT_EQ(voice->onsetAge[h - 1], c.growth > 1.3f ? 0 : 4);
        EXPECT_FLOAT_EQ(voice->prevMagnitudeSum[c.bin], c.growth);
    }
}

TEST(VoiceOnsets, SpreadOverThePeakLobe)
{
    auto voice = fixture::makeVoice(44100.0f);
    const int h = voice->halfSize;
    const int b = static_cast<int>(voice->peakSplitBin);
    ASSERT_EQ(b, 69);
    const int p = b + 5;

    // Above B: a lobe falling for nine bins below the peak and four above it.
    std::map<int, float> lobe;
    lobe[p] = 2.0f;
    for (int d = 1; d <= 9; ++d) lobe[p - d] = 2.0f - 0.1f * d;
    for (int d = 1; d <= 4; ++d) lobe[p + d] = 2.0f - 0.1f * d;
    lobe[p + 5] = 1.65f; // the fall stops here
    std::set<int> expected = {p};
    for (int k = b; k < p; ++k) expected.insert(k); // down to B, not below
    for (int k = p + 1; k <= p + 4; ++k) expected.insert(k);
    EXPECT_EQ(onsetsFor(*voice, lobe, {p}, h), expected);

    // The upper flank ends at bin A - 2 however far the fall goes.
    std::map<int, float> longFall = lobe;
    for (int d = 1; d <= 20; ++d) longFall[p + d] = 2.0f - 0.05f * d;
    const int a = p + 6;
    expected = {p, p + 1, p + 2, p + 3, p + 4};
    for (int k = b; k < p; ++k) expected.insert(k);
    EXPECT_EQ(onsetsFor(*voice, longFall, {p}, a), expected);

    // Below B only a strict peak spreads, and only upwards.
    const std::map<int, float> strict = {{8, 1.1f}, {9, 1.2f}, {10, 2.0f}, {11, 1.5f}, {12, 1.3f}, {13, 1.2f}, {14, 1.2f}};
    EXPECT_EQ(onsetsFor(*voice, strict, {10}, h), (std::set<int>{10, 11, 12, 13}));
    const std::map<int, float> shoulder = {{8, 1.2f}, {9, 1.2f}, {10, 2.0f}, {11, 1.5f}, {12, 1.3f}};
    EXPECT_EQ(onsetsFor(*voice, shoulder, {10}, h), (std::set<int>{10}));
    // A peak without an onset spreads nothing.
    EXPECT_EQ(onsetsFor(*voice, lobe, {}, h), (std::set<int>{}));
}

TEST(VoicePhase, SteadyToneAtABinAdvancesByTheSamePhasor)
{
    auto voice = fixture::makeVoice(44100.0f);
    const int n = voice->fftSize, h = n / 2, hop = n / 8;
    const int bin = 65;
    const auto x = testsignal::sine(static_cast<std::size_t>(8 * n), static_cast<double>(bin) / n, 0.5);
    // Expected advance per hop: 2 pi * 65 * 256 / 2048 = 16.25 pi.
    const std::complex<double> advance = std::polar(1.0, 2.0 * std::acos(-1.0) * bin * hop / n);
    std::complex<double> lastSynth;
    float out = 0.0f;
    int steps = 0;
    for (int t = 0; t < 8 * n; ++t) {
        voice->processFrame(&x[static_cast<std::size_t>(t)], &out, 1);
        if (voice->analysisCount != 0 || t < 2 * n) {
            lastSynth = {voice->synthPhasor[0][bin], voice->synthPhasor[0][h + bin]};
            continue;
        }
        // An analysis and a synthesis just ran (at ratio 1 they fall together).
        SCOPED_TRACE(testing::Message() << "call " << t);
        EXPECT_GT(voice->onsetAge[bin], 0);
        EXPECT_NEAR(voice->growth[bin], 1.0, 1e-3);
        const std::complex<double> step(voice->phaseStep[0][bin], voice->phaseStep[0][h + bin]);
        EXPECT_LT(std::abs(step - advance), 2e-3);
        const std::complex<double> synth(voice->synthPhasor[0][bin], voice->synthPhasor[0][h + bin]);
        EXPECT_LT(std::abs(synth - lastSynth * step), 1e-5);
        lastSynth = synth;
        ++steps;
    }
    EXPECT_GE(steps, 40);
}

TEST(VoicePartials, EachRunsFromValleyToValleyAboveBinZero)
{
    auto voice = fixture::makeVoice(44100.0f);
    const int h = voice->halfSize;
    // Bins 1 .. 11 of a magnitude sum: a peak at 3, a plateau peak at 6 .. 7
    // (the climb ends on its last bin), a peak at 10; bin 0 is loud but no partial.
    const float sum[] = {9.0f, 1.0f, 2.0f, 5.0f, 2.0f, 3.0f, 4.0f, 4.0f, 1.0f, 2.0f, 6.0f, 3.0f};
    for (int k = 0; k < h; ++k) voice->prevMagnitudeSum[k] = k < 12 ? sum[k] : 0.0f;
    voice->activeBins = 12;
    voice->currentRatio = 2.0f; // at ratio 1 the synthesis needs no partials
    voice->findPartials();
    ASSERT_EQ(voice->partialCount, 3);
    const int peaks[] = {3, 7, 10}, ends[] = {5, 9, 12};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(voice->partialPeak[i], peaks[i]) << "partial " << i;
        EXPECT_EQ(voice->partialEnd[i], ends[i]) << "partial " << i;
    }
}

// Pitching up two synthesis steps follow each analysis. Each partial's peak
// takes the current phasor at an onset and advances by the latest phase step
// otherwise, in both; every other bin of the partial then stands to the peak
// as its analysed phasor stands to the peak's.
TEST(VoicePhase, PitchingUpAdvancesEachPeakAndHoldsItsPartialToIt)
{
    const uint32_t seed = 2718;
    SCOPED_TRACE(testing::Message() << "noise seed " << seed);
    auto voice = fixture::makeVoice(44100.0f);
    const int n = voice->fftSize, h = n / 2;
    const auto x = testsignal::whiteNoise(static_cast<std::size_t>(7 * n), seed);
    std::vector<float> out(x.size());
    for (int t = 0; t < 3 * n; ++t) {
        voice->targetRatio = 2.0f;
        voice->processFrame(&x[static_cast<std::size_t>(t)], &out[static_cast<std::size_t>(t)], 1);
    }
    ASSERT_EQ(voice->synthesisHop, 128);
    std::vector<float> before(static_cast<std::size_t>(n));
    int synthesesSinceAnalysis = -1, onsets = 0, advanced = 0, held = 0;
    for (int t = 3 * n; t < 7 * n; ++t) {
        std::copy(voice->synthPhasor[0], voice->synthPhasor[0] + n, before.begin());
        voice->processFrame(&x[static_cast<std::size_t>(t)], &out[static_cast<std::size_t>(t)], 1);
        if (voice->analysisCount == 0) {
            if (synthesesSinceAnalysis >= 0) {
                ASSERT_EQ(synthesesSinceAnalysis, 2) << "call " << t;
            }
            synthesesSinceAnalysis = 0;
        }
        if (voice->synthesisCount != 0) continue;
        if (synthesesSinceAnalysis >= 0) ++synthesesSinceAnalysis;
        auto bin = [&](const float* a, int k) { return std::complex<float>(a[k], a[h + k]); };
        int begin = 1;
        for (int i = 0; i < voice->partialCount; begin = voice->partialEnd[i++]) {
            const int p = voice->partialPeak[i];
            const std::complex<float> peak = bin(voice->synthPhasor[0], p), step = bin(voice->phaseStep[0], p);
            if (voice->onsetAge[p] == 0) {
                ASSERT_EQ(peak, step) << "peak " << p << ", call " << t;
                ++onsets;
            } else {
                ASSERT_LT(std::abs(peak - bin(before.data(), p) * step), 1e-6f) << "peak " << p << ", call " << t;
                ++advanced;
            }
            const std::complex<float> peakAnalysed = bin(voice->lastPhasor[0], p);
            for (int k = begin; k < voice->partialEnd[i]; ++k) {
                const std::complex<float> expected = peak * bin(voice->lastPhasor[0], k) / peakAnalysed;
                ASSERT_LT(std::abs(bin(voice->synthPhasor[0], k) - expected), 1e-5f) << "bin " << k << ", call " << t;
                ++held;
            }
        }
    }
    EXPECT_GT(onsets, 30);
    EXPECT_GT(advanced, 300);
    EXPECT_GT(held, 1000);
}

// The lobe of a steady tone whose bins took their last onsets at different
// analyses, as they do where a voice starts on a sounding tone: after the
// attack its bins stand to each other as analysed, up and down, at every
// step; and at ratio 1 each bin advances by its own steps.
TEST(VoicePhase, BinsOfATonesLobeKeepTheirAnalysedRelation)
{
    for (float ratio : {4.0f, 1.5f, 0.66742f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio);
        auto voice = fixture::makeVoice(44100.0f);
        const int n = voice->fftSize, h = n / 2;
        const double f = 441.0 / 44100.0;
        const auto x = testsignal::sine(static_cast<std::size_t>(7 * n), f, 0.5);
        fixture::stream(*voice, x, ratio);
        const double centre = (ratio >= 1.0f ? f : f * ratio) * n; // the tone's bin in the analysis frames
        const int peak = static_cast<int>(std::lround(centre));
        auto bin = [&](const float* a, int k) { return std::complex<double>(a[k], a[h + k]); };
        for (int k = peak - 2; k <= peak + 2; ++k) {
            const std::complex<double> synthesised = bin(voice->synthPhasor[0], k) / bin(voice->synthPhasor[0], peak);
            const std::complex<double> analysed = bin(voice->lastPhasor[0], k) / bin(voice->lastPhasor[0], peak);
            EXPECT_LT(std::abs(std::arg(synthesised / analysed)), 0.01) << "bin " << k << " against " << peak;
        }
    }
}

// Both channels share one split into partials (from their summed
// magnitudes), but each holds its partials with its own phases: two tones
// 1.4 bins apart, one per channel, keep their levels.
TEST(VoicePhase, EachChannelHoldsItsOwnTone)
{
    for (float ratio : {4.0f, 1.5f, 0.66742f}) {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio);
        auto voice = fixture::makeVoice(44100.0f);
        const std::size_t n = static_cast<std::size_t>(voice->fftSize), frames = 8 * n;
        const double tones[2] = {441.0 / 44100.0, 470.0 / 44100.0};
        const std::vector<float> left = testsignal::sine(frames, tones[0], 0.5);
        const std::vector<float> right = testsignal::sine(frames, tones[1], 0.5);
        std::vector<float> out[2] = {std::vector<float>(frames), std::vector<float>(frames)};
        for (std::size_t t = 0; t < frames; ++t) {
            const float in[2] = {left[t], right[t]};
            float y[2];
            voice->targetRatio = ratio;
            voice->processFrame(in, y, 2);
            out[0][t] = y[0];
            out[1][t] = y[1];
        }
        for (int ch = 0; ch < 2; ++ch) {
            const double level = 2.0 * testsignal::hannAmplitude(out[ch], 3 * n, frames, tones[ch] * ratio);
            EXPECT_LT(std::fabs(20.0 * std::log10(level / 0.5)), 1.0) << "channel " << ch;
        }
    }
}

bool allZero(const float* p, int count)
{
    for (int i = 0; i < count; ++i)
        if (p[i] != 0.0f) return false;
    return true;
}

TEST(VoiceSilence, ZeroInputGivesSilentClearedFrames)
{
    auto voice = fixture::makeVoice(44100.0f);
    const int n = voice->fftSize, h = n / 2;
    float zero = 0.0f, out = 0.0f;
    for (int t = 0; t < n / 8; ++t) voice->processFrame(&zero, &out, 1);
    ASSERT_EQ(voice->synthesisCount, 0); // the first synthesis just ran
    EXPECT_TRUE(voice->silent);
    EXPECT_TRUE(allZero(voice->lowFrame[0], n + 1));
    EXPECT_TRUE(allZero(voice->highFrame[0], n + 1));
    EXPECT_TRUE(allZero(voice->synthPhasor[0], n));
    EXPECT_TRUE(allZero(voice->magnitude[0], h));
}

TEST(VoiceSilence, SilenceAfterSoundClearsTheSynthesisState)
{
    const uint32_t seed = 4242;
    SCOPED_TRACE(testing::Message() << "noise seed " << seed);
    auto voice = fixture::makeVoice(44100.0f);
    const int n = voice->fftSize, h = n / 2;
    fixture::stream(*voice, testsignal::whiteNoise(static_cast<std::size_t>(4 * n), seed), 1.0f);
    EXPECT_FALSE(voice->silent);
    EXPECT_FALSE(allZero(voice->synthPhasor[0], n));

    float zero = 0.0f, out = 0.0f;
    int zeros = 0;
    while (!voice->silent) {
        voice->processFrame(&zero, &out, 1);
        ++zeros;
        ASSERT_LE(zeros, 2 * n);
    }
    // Silent only once the analysed frame holds nothing but zeros.
    EXPECT_GE(zeros, n);
    EXPECT_TRUE(allZero(voice->synthPhasor[0], n));
    EXPECT_TRUE(allZero(voice->phaseStep[0], n));
    EXPECT_TRUE(allZero(voice->magnitude[0], h));
    EXPECT_TRUE(allZero(voice->lowFrame[0], n + 1));
    EXPECT_TRUE(allZero(voice->highFrame[0], n + 1));

    // Once the ring has been read out the output is exactly zero.
    for (int t = 0; t < 2 * n; ++t) voice->processFrame(&zero, &out, 1);
    EXPECT_EQ(out, 0.0f);

    // Sound returns with fresh onsets everywhere it grew.
    fixture::stream(*voice, testsignal::whiteNoise(static_cast<std::size_t>(n), seed + 1), 1.0f);
    EXPECT_FALSE(voice->silent);
}

} // namespace
