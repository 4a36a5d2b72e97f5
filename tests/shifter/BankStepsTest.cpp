// The bank's voices share their tables and spread their steps: eight voices
// at one ratio never all run a step in the same block.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "BankFixture.h"
#include "SignalTools.h"

namespace {

TEST(BankSteps, EightVoicesAtOneRatioSpreadTheirStepsOverTheHop)
{
    for (float rate : {44100.0f, 192000.0f}) {
        SCOPED_TRACE(testing::Message() << "rate " << rate << ", noise seed 3");
        fixture::Bank b(rate);
        b.constantMode(false);
        b.control.voiceCount = kBankVoices;
        for (BankVoiceControl& v : b.control.voices) {
            v.gain = 1.0f;
            v.semitoneOffset = 0.0f;
        }
        const int n = b.bank.fftSize, block = 256;
        const auto x = testsignal::whiteNoise(static_cast<std::size_t>(4 * n), 3);
        int mostInABlock = 0, inBlock = 0;
        for (std::size_t t = 0; t < x.size(); ++t) {
            b.frame(x[t]);
            int stepped = 0;
            for (ShifterVoice* voice : b.bank.voiceSlots) stepped += voice->analysisCount == 0;
            ASSERT_LE(stepped, 1) << "frame " << t;
            inBlock += stepped;
            if ((t + 1) % block == 0) {
                mostInABlock = std::max(mostInABlock, inBlock);
                inBlock = 0;
            }
        }
        // The hop is N/8 frames: 8 steps spread over it, as many per block
        // as the block's share of the hop.
        EXPECT_LE(mostInABlock, std::max(1, 8 * block / (n / 8)));
        for (ShifterVoice* voice : b.bank.voiceSlots) {
            EXPECT_EQ(voice->fht, b.bank.voiceSlots[0]->fht);
            EXPECT_EQ(voice->analysisWindow, b.bank.voiceSlots[0]->analysisWindow);
        }
    }
}

} // namespace

namespace {

// Frames from a voice's N/8-clock step to the nearest grid place of its slot.
int gridDistance(const ShifterVoice& voice)
{
    const int hop = voice.fftSize / 8;
    const int offset = static_cast<int>(voice.gridClock % static_cast<uint32_t>(hop));
    return std::min(offset, hop - offset);
}

// Fills the bank's eight voices with offsets spread over `spread` semitones.
void spreadVoices(fixture::Bank& b, float spread)
{
    b.constantMode(false);
    b.control.voiceCount = kBankVoices;
    for (int v = 0; v < kBankVoices; ++v) {
        b.control.voices[v].gain = 0.125f;
        b.control.voices[v].semitoneOffset = spread * static_cast<float>(v - 4) / 8.0f;
    }
}

} // namespace

// From 96 kHz up the steps of the N/8 clock (analyses pitching up,
// syntheses pitching down) belong to grid places an eighth of a hop apart,
// one per voice. Pitching one way leaves each voice's other clock where its
// ratio put it; pitching the other way then, every voice moves that clock
// back by N/4096 frames a hop until it is on its place, and voices on their
// places never step in the same frame.
TEST(BankSteps, HighRateVoicesReturnToTheirGridPlaces)
{
    for (float rate : {96000.0f, 192000.0f}) {
        for (float shift : {-7.0f, 7.0f}) {
            SCOPED_TRACE(testing::Message() << "rate " << rate << ", shift " << shift << ", noise seed 4");
            fixture::Bank b(rate);
            spreadVoices(b, 10.0f);
            const int n = b.bank.fftSize, pace = n / 4096;
            const auto x = testsignal::whiteNoise(static_cast<std::size_t>(2 * n), 4);
            for (float sample : x) b.frame(sample, -shift);
            int lastDistance[kBankVoices];
            for (int& d : lastDistance) d = -1;
            bool away = false;
            const long frames = 300L * (n / 8); // enough hops to come back from half a hop
            for (long t = 0; t < frames; ++t) {
                b.frame(x[static_cast<std::size_t>(t) % x.size()], shift);
                int onPlace = 0;
                for (int v = 0; v < kBankVoices; ++v) {
                    const ShifterVoice& voice = *b.bank.voiceSlots[v];
                    const bool up = voice.currentRatio >= 1.0f;
                    if (up != (shift > 0.0f) || (up ? voice.analysisCount : voice.synthesisCount) != 0) continue;
                    const int d = gridDistance(voice);
                    away = away || d > 0;
                    if (lastDistance[v] >= 0) {
                        ASSERT_EQ(d, std::max(0, lastDistance[v] - pace)) << "voice " << v;
                    }
                    lastDistance[v] = d;
                    onPlace += d == 0;
                }
                ASSERT_LE(onPlace, 1) << "frame " << t;
            }
            EXPECT_TRUE(away); // the first stretch did move the clocks
            for (int d : lastDistance) EXPECT_EQ(d, 0);
        }
    }
}

// The shortest hop between two steps of one kind: 31 frames (0.7 ms) up to
// 48 kHz; pitching up 1.3 ms above (125 and 250 frames), which bounds the
// synthesis transforms a voice runs per second at the extreme ratios, and
// pitching down 0.7 ms at every rate (the analyses' transforms are of the
// frame's own size there), so the pitch follows as far down at every rate;
// within two octaves the hops are the same in time at every rate.
TEST(BankSteps, ExtremeRatiosKeepTheShortestHopOfTheirRate)
{
    struct Case {
        float rate;
        int shortestHopUp, shortestHopDown;
    };
    for (const Case c : {Case{44100.0f, 31, 31}, Case{96000.0f, 125, 62}, Case{192000.0f, 250, 125}}) {
        for (float shift : {80.0f, 48.0f, 24.0f, -24.0f, -48.0f, -400.0f}) {
            SCOPED_TRACE(testing::Message() << "rate " << c.rate << ", " << shift << " semitones, noise seed 6");
            fixture::Bank b(c.rate);
            const int n = b.bank.fftSize;
            const auto x = testsignal::whiteNoise(static_cast<std::size_t>(4 * n), 6);
            int fewestBetweenAnalyses = 1 << 30, fewestBetweenSyntheses = 1 << 30, sinceAnalysis = -1,
                sinceSynthesis = -1;
            for (std::size_t t = 0; t < x.size(); ++t) {
                b.frame(x[t], shift);
                const ShifterVoice& voice = *b.bank.voiceSlots[0];
                if (t < static_cast<std::size_t>(n)) continue; // the geometry changes after the first steps
                if (sinceAnalysis >= 0) ++sinceAnalysis;
                if (sinceSynthesis >= 0) ++sinceSynthesis;
                if (voice.analysisCount == 0) {
                    if (sinceAnalysis > 0) fewestBetweenAnalyses = std::min(fewestBetweenAnalyses, sinceAnalysis);
                    sinceAnalysis = 0;
                }
                if (voice.synthesisCount == 0) {
                    if (sinceSynthesis > 0) fewestBetweenSyntheses = std::min(fewestBetweenSyntheses, sinceSynthesis);
                    sinceSynthesis = 0;
                }
            }
            const int fewest = std::min(fewestBetweenAnalyses, fewestBetweenSyntheses);
            if (std::fabs(shift) <= 24.0f) {
                // Two octaves: a quarter of the ratio-1 hop for the faster clock.
                EXPECT_GE(fewest, n / 32 - 1);
                EXPECT_LE(fewest, n / 32 + 1);
            } else {
                const int shortestHop = shift > 0.0f ? c.shortestHopUp : c.shortestHopDown;
                EXPECT_GE(fewest, shortestHop);
                EXPECT_LE(fewest, shortestHop + 1);
            }
        }
    }
}

// A restarted voice is silent until its new material comes out, so its N/8
// clock goes straight to its grid place: the next step of that clock is on it.
TEST(BankSteps, RestartedHighRateVoicesStepOnTheirGridPlaces)
{
    for (float rate : {96000.0f, 192000.0f}) {
        for (float shift : {-7.0f, 7.0f}) {
            SCOPED_TRACE(testing::Message() << "rate " << rate << ", shift " << shift << ", noise seed 5");
            fixture::Bank b(rate);
            spreadVoices(b, 10.0f);
            const int n = b.bank.fftSize;
            const auto x = testsignal::whiteNoise(static_cast<std::size_t>(2 * n), 5);
            for (float sample : x) b.frame(sample, -shift);
            for (std::size_t t = 0; t < static_cast<std::size_t>(n); ++t) b.frame(x[t], shift); // the new geometry
            for (BankVoiceControl& voice : b.control.voices) voice.restart = true;
            bool stepped[kBankVoices] = {};
            for (int t = 0; t < n / 8; ++t) {
                b.frame(x[static_cast<std::size_t>(t)], shift);
                for (int v = 0; v < kBankVoices; ++v) {
                    const ShifterVoice& voice = *b.bank.voiceSlots[v];
                    const bool up = voice.currentRatio >= 1.0f;
                    if (stepped[v] || (up ? voice.analysisCount : voice.synthesisCount) != 0) continue;
                    stepped[v] = true;
                    EXPECT_EQ(gridDistance(voice), 0) << "voice " << v;
                }
            }
            for (bool s : stepped) EXPECT_TRUE(s);
        }
    }
}
