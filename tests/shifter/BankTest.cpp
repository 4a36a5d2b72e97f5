// The bank driven directly: set-up by sample rate, ratio caching and limits,
// both dispatch modes, restarts, and the allocation contract.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/AllocationCounter.h"
#include "BankFixture.h"
#include "SignalTools.h"
#include "shifter/DelayLine.h"

namespace {

struct RateCase {
    float sampleRate;
    int fftSize;
};

class BankSetup : public testing::TestWithParam<RateCase> {};

TEST_P(BankSetup, ChoosesTheTransformSize)
{
    const RateCase c = GetParam();
    fixture::Bank b(c.sampleRate);
    ASSERT_TRUE(b.bank.ready);
    EXPECT_EQ(b.bank.fftSize, c.fftSize);
    for (ShifterVoice* voice : b.bank.voiceSlots) {
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->fftSize, c.fftSize);
        EXPECT_EQ(voice->currentRatio, 1.0f);
        EXPECT_EQ(voice->targetRatio, 1.0f);
        EXPECT_EQ(voice->activeBins, c.fftSize / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, BankSetup,
                         testing::Values(RateCase{44100.0f, 2048}, RateCase{48000.0f, 2048}, RateCase{48001.0f, 4096},
                                         RateCase{88200.0f, 4096}, RateCase{96000.0f, 4096},
                                         RateCase{96001.0f, 8192}, RateCase{192000.0f, 8192}),
                         [](const testing::TestParamInfo<RateCase>& rate) {
                             return std::to_string(static_cast<int>(rate.param.sampleRate));
                         });

TEST(BankSetup, DelayLineDelaysByItsLength)
{
    DelayLine line;
    ASSERT_TRUE(line.resize(2048));
    for (int t = 0; t < 3 * line.length; ++t) {
        line.step(static_cast<float>(t + 1));
        ASSERT_EQ(line.output, t < line.length ? 0.0f : static_cast<float>(t + 1 - line.length)) << t;
    }
}

TEST(BankSetup, NotReadyBeforeSetUpLeavesOutUntouched)
{
    ShifterBank bank;
    EXPECT_FALSE(bank.ready);
    for (ShifterVoice* voice : bank.voiceSlots) EXPECT_EQ(voice, nullptr);
    for (int v = 0; v < kBankVoices; ++v) {
        EXPECT_EQ(bank.lastPitchSemitones[v], -12312330.0f);
        EXPECT_EQ(bank.lastFormantSemitones[v], -12312330.0f);
    }
    float in[2] = {0.5f, 0.5f}, out[2] = {7.0f, 8.0f};
    bank.processFrame(BankControl{}, in, out, 2);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], 8.0f);
}

TEST(BankRatios, SemitonesBecomePitchAndFormantRatios)
{
    fixture::Bank b;
    ShifterVoice& voice = *b.bank.voiceSlots[0];
    b.frame(0.0f, 12.0f, 0.0f);
    EXPECT_NEAR(voice.targetRatio, 2.0000011, 1e-7);
    EXPECT_EQ(voice.targetRatio, static_cast<float>(fixture::semitones(12)));
    EXPECT_EQ(voice.formantRatio, 1.0f); // preserve off

    struct Case {
        bool preserve;
        float pitch, formant;
        double formantRatio;
    };
    const Case cases[] = {
        {true, 12.0f, 0.0f, 2.0000011}, {true, 12.0f, 12.0f, 1.0},  {true, 0.0f, 3.0f, 1.0 / 1.189207},
        {true, 7.0f, 7.0f, 1.0},        {true, -5.0f, 0.0f, 0.7491535}, {false, 12.0f, 0.0f, 1.0},
        {false, 3.0f, -9.0f, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "preserve " << c.preserve << " P " << c.pitch << " F " << c.formant);
        b.preserveFormants(c.preserve);
        b.frame(0.0f, c.pitch, c.formant);
        EXPECT_NEAR(voice.formantRatio, c.formantRatio, 2e-6);
        EXPECT_EQ(voice.targetRatio, static_cast<float>(fixture::semitones(c.pitch)));
    }
    // Equal shifts need no correction at all: the voice skips the formant work.
    b.preserveFormants(true);
    b.frame(0.0f, 12.0f, 12.0f);
    EXPECT_EQ(voice.formantRatio, 1.0f);
}

TEST(BankRatios, PowersAreCachedUntilTheSemitonesChange)
{
    fixture::Bank b;
    b.preserveFormants(true);
    ShifterVoice& voice = *b.bank.voiceSlots[0];
    b.frame(0.0f, 5.0f, 2.0f);
    EXPECT_EQ(b.bank.lastPitchSemitones[0], 5.0f);
    EXPECT_EQ(b.bank.lastFormantSemitones[0], 2.0f);
    // Marked entries survive while the settings stay, and are replaced when they move.
    b.bank.pitchRatio[0] = 1.25f;
    b.bank.formantCorrection[0] = 0.5f;
    b.frame(0.0f, 5.0f, 2.0f);
    EXPECT_EQ(voice.targetRatio, 1.25f);
    EXPECT_EQ(voice.formantRatio, 0.5f);
    b.frame(0.0f, 5.0f, 3.0f); // formant only: recomputed from the cached pitch ratio
    EXPECT_EQ(voice.targetRatio, 1.25f);
    EXPECT_NEAR(voice.formantRatio, 1.25 / fixture::semitones(3), 1e-6);
    b.frame(0.0f, 6.0f, 3.0f);
    EXPECT_EQ(voice.targetRatio, static_cast<float>(fixture::semitones(6)));
    EXPECT_NEAR(voice.formantRatio, fixture::semitones(3), 1e-6);

    // The caches survive a new set-up and feed the new voices at the next frame.
    b.bank.setSampleRate(b.sampleRate);
    EXPECT_EQ(b.bank.lastPitchSemitones[0], 6.0f);
    EXPECT_EQ(b.bank.voiceSlots[0]->targetRatio, 1.0f);
    b.frame(0.0f, 6.0f, 3.0f);
    EXPECT_EQ(b.bank.voiceSlots[0]->targetRatio, static_cast<float>(fixture::semitones(6)));
}

TEST(BankRatios, PitchRatioIsLimited)
{
    fixture::Bank b;
    ShifterVoice& voice = *b.bank.voiceSlots[0];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float pitch;
        float target;
    };
    // A NaN setting counts as the lowest ratio, so the voice goes silent.
    const Case cases[] = {{-400.0f, 1e-10f}, {80.0f, 96.0f}, {78.0f, static_cast<float>(fixture::semitones(78))},
                          {-398.0f, static_cast<float>(fixture::semitones(-398))}, {nan, 1e-10f},
                          {inf, 96.0f}, {-inf, 1e-10f}, {1e9f, 96.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "P " << c.pitch);
        b.frame(0.1f, c.pitch, 0.0f);
        EXPECT_EQ(voice.targetRatio, c.target);
    }
    b.frame(0.1f, 80.0f, 0.0f);
    EXPECT_NEAR(b.bank.pitchRatio[0], 101.6, 0.1);
}

TEST(BankRatios, ExtremeSettingsStayFinite)
{
    const uint32_t seed = 31;
    SCOPED_TRACE(testing::Message() << "noise seed " << seed);
    fixture::Bank b;
    b.preserveFormants(true);
    const auto x = testsignal::whiteNoise(6 * 2048, seed);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float settings[][2] = {{80.0f, -400.0f}, {-400.0f, 80.0f}, {nan, nan}, {1e30f, -1e30f}, {40.0f, nan}};
    for (const auto& s : settings) {
        SCOPED_TRACE(testing::Message() << "P " << s[0] << " F " << s[1]);
        for (float y : b.run(x, s[0], s[1])) ASSERT_TRUE(std::isfinite(y));
    }
}

TEST(BankModes, ConstantModeRunsVoiceZeroOnly)
{
    fixture::Bank b;
    b.constantMode(true);
    b.control.voiceCount = 3;
    b.control.voices[0].gain = -5.0f; // gain is not used in constant mode
    SCOPED_TRACE("noise seed 1");
    const auto x = testsignal::whiteNoise(3 * 2048, 1);
    const auto y = b.run(x);
    EXPECT_GT(testsignal::rms(y, 2048, y.size()), 0.1);
    EXPECT_EQ(b.bank.voiceSlots[0]->inputPos, static_cast<int>(x.size() % 2048));
    for (int v = 1; v < kBankVoices; ++v) EXPECT_EQ(b.bank.voiceSlots[v]->inputPos, 0) << v;
}

TEST(BankModes, VoiceListWithNoVoicesIsSilent)
{
    fixture::Bank b;
    b.constantMode(false);
    b.control.voiceCount = 0;
    SCOPED_TRACE("noise seed 2");
    for (float y : b.run(testsignal::whiteNoise(4096, 2))) ASSERT_EQ(y, 0.0f);
    for (ShifterVoice* voice : b.bank.voiceSlots) EXPECT_EQ(voice->inputPos, 0);
}

TEST(BankModes, ConstantModeAfterIdleFramesDoesNotReplayOldInput)
{
    // Voice 0 runs on loud input, then sits idle in voice-list mode with no
    // voices; when constant mode returns on silent input it must stay silent.
    fixture::Bank b;
    b.constantMode(true);
    SCOPED_TRACE("noise seed 5");
    b.run(testsignal::whiteNoise(3000, 5));
    b.constantMode(false);
    b.control.voiceCount = 0;
    b.run(std::vector<float>(100, 0.0f));
    b.constantMode(true);
    for (float y : b.run(std::vector<float>(3 * 2048, 0.0f))) ASSERT_EQ(y, 0.0f);
}

TEST(BankModes, VoiceListWeighsEachVoiceAndSkipsTheRest)
{
    const uint32_t seed = 3;
    SCOPED_TRACE(testing::Message() << "noise seed " << seed);
    const auto x = testsignal::whiteNoise(4 * 2048, seed);

    // Reference: voice 0 alone at full gain.
    fixture::Bank single;
    single.constantMode(false);
    single.control.voiceCount = 1;
    single.control.voices[0].gain = 1.0f;
    const auto y1 = single.run(x, 2.0f, 0.0f);

    // Voice 0 at half gain, voice 1 processed with a negative gain (silent),
    // voices from 2 up not processed at all.
    fixture::Bank pair;
    pair.constantMode(false);
    pair.control.voiceCount = 2;
    pair.control.voices[0].gain = 0.5f;
    pair.control.voices[1].gain = -0.3f;
    pair.control.voices[1].semitoneOffset = 4.0f;
    const auto y2 = pair.run(x, 2.0f, 0.0f);
    for (std::size_t t = 0; t < x.size(); ++t) ASSERT_EQ(y2[t], 0.5f * y1[t]) << t;
    ShifterVoice& second = *pair.bank.voiceSlots[1];
    EXPECT_EQ(second.inputPos, static_cast<int>(x.size() % 2048));
    EXPECT_EQ(second.targetRatio, static_cast<float>(fixture::semitones(6)));
    EXPECT_EQ(pair.bank.voiceSlots[2]->inputPos, 0);
    // A voice count beyond the slots runs the eight voices and nothing else.
    pair.control.voiceCount = 40;
    pair.frame(0.1f);
    EXPECT_EQ(pair.bank.voiceSlots[7]->inputPos, 1);
}

TEST(BankModes, RestartPendingClearsTheRingsBeforeTheFrame)
{
    fixture::Bank b;
    b.constantMode(false);
    b.control.voiceCount = 2;
    b.control.voices[0].gain = 1.0f;
    b.control.voices[1].gain = 1.0f;
    SCOPED_TRACE("noise seed 9");
    b.run(testsignal::whiteNoise(3 * 2048 + 5, 9));
    b.control.voices[1].restart = true;
    b.frame(0.25f);
    const ShifterVoice& restarted = *b.bank.voiceSlots[1];
    const ShifterVoice& kept = *b.bank.voiceSlots[0];
    int nonZero = 0, keptNonZero = 0;
    for (int i = 0; i < 2048; ++i) {
        nonZero += restarted.inputRing[0][i] != 0.0f;
        keptNonZero += kept.inputRing[0][i] != 0.0f;
    }
    EXPECT_EQ(nonZero, 1); // only this frame's sample
    EXPECT_EQ(restarted.inputRing[0][(restarted.inputPos - 1) & restarted.inputMask], 0.25f);
    EXPECT_GT(keptNonZero, 2000);
}

TEST(BankModes, OneChannelWritesZeroToTheSecond)
{
    fixture::Bank b;
    float in[2] = {0.3f, 0.9f}, out[2] = {5.0f, 5.0f};
    for (int t = 0; t < 4096; ++t) {
        b.bank.processFrame(b.control, in, out, 1);
        ASSERT_EQ(out[1], 0.0f);
    }
    EXPECT_NE(out[0], 0.0f);
}

TEST(BankMemory, ProcessingNeverAllocates)
{
    fixture::Bank b;
    const std::size_t setUpStart = allocationCounter::count();
    b.bank.setSampleRate(b.sampleRate);
    ASSERT_GT(allocationCounter::count(), setUpStart) << "the allocation hook is not in place";
    SCOPED_TRACE("noise seed 77");
    const auto x = testsignal::whiteNoise(6 * 2048, 77);
    double sum = 0.0; // keeps the work observable
    const std::size_t before = allocationCounter::count();
    b.preserveFormants(true);
    for (float v : x) sum += b.frame(v, 7.0f, 2.0f);
    b.constantMode(false);
    b.control.voiceCount = kBankVoices;
    for (int v = 0; v < kBankVoices; ++v) {
        b.control.voices[v].gain = 0.5f;
        b.control.voices[v].semitoneOffset = static_cast<float>(v - 4);
        b.control.voices[v].restart = true;
    }
    for (float v : x) sum += b.frame(v, -3.0f, 1.0f);
    b.preserveFormants(false);
    for (std::size_t t = 0; t < x.size(); ++t) sum += b.frame(x[t], static_cast<float>(t % 97) * 0.1f, 0.0f);
    EXPECT_EQ(allocationCounter::count(), before);
    EXPECT_TRUE(std::isfinite(sum));
}

TEST(BankMemory, VoicesWithoutMemoryLeaveSilentSlots)
{
    fixture::Bank b;
    // Let the first few voices be built, then refuse every allocation.
    allocationCounter::failAfter(allocationCounter::mallocHooked() ? 100 : 5);
    b.bank.setSampleRate(b.sampleRate);
    allocationCounter::failNone();
    ASSERT_TRUE(b.bank.ready);
    int built = 0;
    for (ShifterVoice* voice : b.bank.voiceSlots) {
        if (voice) {
            EXPECT_TRUE(voice->ready);
            ++built;
        }
    }
    EXPECT_LT(built, kBankVoices);
    std::printf("voices built with allocations refused part way: %d of %d\n", built, kBankVoices);

    // Every slot is run in voice-list mode: empty ones are silent, nothing crashes.
    b.constantMode(false);
    b.control.voiceCount = kBankVoices;
    for (BankVoiceControl& entry : b.control.voices) {
        entry.gain = 1.0f;
        entry.restart = true;
    }
    SCOPED_TRACE("noise seed 4");
    const auto x = testsignal::whiteNoise(3 * 2048, 4);
    b.run(x, 3.0f);
    b.bank.resetVoices();

    // With no memory at all for the voices the bank is ready but silent.
    allocationCounter::failAfter(0);
    b.bank.setSampleRate(b.sampleRate);
    allocationCounter::failNone();
    for (ShifterVoice* voice : b.bank.voiceSlots) EXPECT_EQ(voice, nullptr);
    ASSERT_TRUE(b.bank.ready);
    for (float y : b.run(x)) ASSERT_EQ(y, 0.0f);
    b.constantMode(true);
    for (float y : b.run(x)) ASSERT_EQ(y, 0.0f);

    // Memory is back: the next set-up builds every voice again.
    b.bank.setSampleRate(b.sampleRate);
    for (ShifterVoice* voice : b.bank.voiceSlots) EXPECT_NE(voice, nullptr);
}

} // namespace

// The ratios are computed in double where that gives the very floats the
// long double powers give; a dense sweep of settings meets every kind of
// rounding, including values near a midpoint between two floats.
TEST(BankRatios, RatiosAreTheFloatsOfTheLongDoublePowers)
{
    fixture::Bank b;
    BankControl control;
    std::mt19937 random(17); // seed 17
    std::uniform_real_distribution<float> semitones(-100.0f, 100.0f);
    for (int i = 0; i < 200000; ++i) {
        // Alternately a new pitch (both ratios from the powers) and a new
        // formant alone (the correction from the cached pitch ratio).
        if (i % 2 == 0) control.pitchSemitones = i % 4 == 0 ? semitones(random) : static_cast<float>(i - 100000) / 1024.0f;
        else control.formantSemitones = semitones(random);
        b.bank.updateRatios(0, control, 0.0f);
        const long double p = fixture::semitones(control.pitchSemitones);
        const long double f = fixture::semitones(control.formantSemitones);
        ASSERT_EQ(b.bank.pitchRatio[0], static_cast<float>(p)) << "P " << control.pitchSemitones;
        const float expected = i % 2 == 0 ? static_cast<float>(p / f) : static_cast<float>(b.bank.pitchRatio[0] / f);
        ASSERT_EQ(b.bank.formantCorrection[0], expected)
            << "P " << control.pitchSemitones << " F " << control.formantSemitones;
    }
}
