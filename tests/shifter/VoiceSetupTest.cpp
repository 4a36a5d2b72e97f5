// Tables and initial state of a voice built for the usual sample rates.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SignalTools.h"
#include "VoiceFixture.h"

namespace {

// Builds voices through the fixture and compares their stored tables, masks, windows and starting
// state with values worked out from the sample rate and the frame size. The rate table drives one
// parameterised test, while the window and state tests build their own voices. The last two tests
// first stream noise, so that the rings, counters and spectra hold something, then snapshot what
// has to survive and call reset or restart. Both set a new target ratio just before the call,
// which shows where the refilled ratio history takes its value from.
struct RateTables {
    float sampleRate;
    int fftSize;
    float peakSplitBin;
    int rampBins;  // bins with a threshold above 1.3
    int taperLow;  // last bin of weight 1
    int taperHigh; // first bin of weight 0
};

class VoiceTables : public testing::TestWithParam<RateTables> {};

TEST_P(VoiceTables, MatchTheRate)
{
    const RateTables c = GetParam();
    auto voice = fixture::makeVoice(c.sampleRate);
    // The test stops here if setup failed, because everything below reads the voice's tables.
    ASSERT_TRUE(voice->ready);
    const int n = c.fftSize, h = n / 2;
    EXPECT_EQ(voice->fftSize, n);
    EXPECT_EQ(voice->halfSize, h);
    // Masking with size minus one wraps an index only for power-of-two sizes. The output ring is
    // twice the frame: 4095 against 2047 for a frame of 2048.
    EXPECT_EQ(voice->inputMask, n - 1);
    EXPECT_EQ(voice->outputMask, 2 * n - 1);
    EXPECT_EQ(voice->peakSplitBin, c.peakSplitBin);
    EXPECT_FLOAT_EQ(voice->frameGain, 0.26f / static_cast<float>(n));

    // Onset thresholds: 1.5 at bin 0, strictly falling over the ramp, 1.3 above.
    EXPECT_EQ(voice->onsetThreshold[0], 1.5f);
    for (int i = 1; i < c.rampBins; ++i) {
        EXPECT_LT(voice->onsetThreshold[i], voice->onsetThreshold[i - 1]) << "bin " << i;
        EXPECT_GT(voice->onsetThreshold[i], 1.3f) << "bin " << i;
    }
    // The ramp divides by its bin count, not by the count less one, so its last bin is still one
    // step above 1.3. With 18 bins that is 1.5 - 0.2 * 17 / 18, about 1.311.
    EXPECT_NEAR(voice->onsetThreshold[c.rampBins - 1], 1.5f - 0.2f * (c.rampBins - 1) / c.rampBins, 1e-6f);
    for (int i = c.rampBins; i < h; ++i) ASSERT_EQ(voice->onsetThreshold[i], 1.3f) << "bin " << i;

    // Band taper: 1 up to the lower edge, a falling raised cosine, 0 from the upper edge.
    for (int i = 0; i <= c.taperLow; ++i) ASSERT_EQ(voice->bandTaper[i], 1.0f) << "bin " << i;
    // Starting one bin past the lower edge compares the first falling bin with the last 1. At
    // 44100 this covers bins 24 to 36.
    for (int i = c.taperLow + 1; i < c.taperHigh; ++i) {
        EXPECT_LT(voice->bandTaper[i], voice->bandTaper[i - 1]) << "bin " << i;
        EXPECT_GT(voice->bandTaper[i], 0.0f) << "bin " << i;
    }
    for (int i = c.taperHigh; i < h; ++i) ASSERT_EQ(voice->bandTaper[i], 0.0f) << "bin " << i;

    // Envelope smoothing: exp(-pi/2 * s), s from 0.2 rising by 0.58/H per bin.
    EXPECT_NEAR(voice->envelopeCoeff[0], std::exp(-1.5707964 * 0.2), 1e-6);
    EXPECT_NEAR(voice->envelopeCoeff[h - 1], std::exp(-1.5707964 * (0.2 + 0.58 * (h - 1) / h)), 1e-4);
    // The last coefficient hardly depends on the size, since (H - 1) / H is close to 1: s is about
    // 0.78, and exp(-pi/2 * 0.78) is about 0.294.
    EXPECT_NEAR(voice->envelopeCoeff[h - 1], 0.294, 0.001);
}

// The three higher rates share a bin width of 23.4375 Hz (48000 / 2048), hence the same taper
// bins. At 44100 a bin is about 21.5 Hz, so the edges land on higher bins. The suffix is the rate
// as an integer because test names can't contain a decimal point.
INSTANTIATE_TEST_SUITE_P(Rates, VoiceTables,
                         testing::Values(RateTables{44100.0f, 2048, 69.0f, 18, 23, 37},
                                         RateTables{48000.0f, 2048, 69.0f, 18, 21, 34},
                                         RateTables{96000.0f, 4096, 96.0f, 25, 21, 34},
                                         RateTables{192000.0f, 8192, 128.0f, 34, 21, 34}),
                         [](const testing::TestParamInfo<RateTables>& rate) { return std::to_string(static_cast<int>(rate.param.sampleRate)); });

TEST(VoiceWindows, SquareRootHannAndShortCompletion)
{
    // These rates cover the frame sizes 2048, 4096 and 8192.
    for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
        SCOPED_TRACE(rate);
        auto voice = fixture::makeVoice(rate);
        const int n = voice->fftSize;
        const float* aw = voice->analysisWindow;
        const float* sw = voice->synthesisWindow;
        // The square root of 1e-18 keeps the edge of the analysis window off zero.
        EXPECT_FLOAT_EQ(aw[0], 1e-9f);
        // Both windows have an entry at index n, one past the frame, and it has to be 0.
        EXPECT_EQ(aw[n], 0.0f);
        EXPECT_EQ(sw[n], 0.0f);
        EXPECT_NEAR(aw[n / 2], 1.0, 1e-5);

        // The high band's window lives on 3N/8 .. 5N/8 - 1 only.
        const int start = 3 * n / 8, end = 5 * n / 8 - 1;
        for (int i = 0; i < n; ++i) {
            // For n = 2048 the window spans 768 to 1279, a quarter of the frame. The two end
            // samples match neither branch, so their values are left open.
            if (i < start || i > end) {
                ASSERT_EQ(sw[i], 0.0f) << "index " << i;
            } else if (i > start && i < end) {
                ASSERT_GT(sw[i], 0.0f) << "index " << i;
            }
        }

        // Overall high-band window: a short Hann scaled to the full Hann's sum.
        double s1 = 0.0, s2 = 0.0;
        // s1 sums the squared analysis window, which is the full Hann. s2 sums the product of both
        // windows, the weighting a high-band sample gets overall. Equal sums give both bands the
        // same gain.
        for (int i = 0; i < n; ++i) {
            s1 += static_cast<double>(aw[i]) * aw[i];
            s2 += static_cast<double>(sw[i]) * aw[i];
        }
        EXPECT_NEAR(s2 / s1, 1.0, 1e-4);
        // A Hann of M points sums to (M - 1) / 2, so the quarter-length one has to be raised by
        // 2047 / 511 at N = 2048.
        const double scale = (n - 1.0) / (n / 4.0 - 1.0); // about 4.006 at N = 2048
        EXPECT_NEAR(sw[n / 2] * aw[n / 2], scale, 1e-3 * scale);
        EXPECT_NEAR(s1, (n - 1) / 2.0, 1e-3 * n);
    }
}

TEST(VoiceInitialState, RatioOneGeometryAndSilentRings)
{
    auto voice = fixture::makeVoice(44100.0f);
    const int n = voice->fftSize, h = n / 2;
    EXPECT_EQ(voice->currentRatio, 1.0f);
    EXPECT_EQ(voice->targetRatio, 1.0f);
    EXPECT_EQ(voice->analysisHop, n / 8);
    EXPECT_EQ(voice->synthesisHop, n / 8);
    EXPECT_EQ(voice->synthesisLength, n);
    // Consecutive frames share all but one hop: 2048 - 256 = 1792.
    EXPECT_EQ(voice->overlapLength, n - n / 8);
    EXPECT_EQ(voice->activeBins, h);
    EXPECT_EQ(voice->baseBins, h);
    EXPECT_EQ(voice->channels, 2);
    EXPECT_EQ(voice->formantRatio, 1.0f);
    EXPECT_EQ(voice->appliedFormantRatio, 1.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2 * n; ++i) ASSERT_EQ(voice->outputRing[ch][i], 0.0f);
    for (int k = 0; k < h; ++k) ASSERT_EQ(voice->onsetAge[k], 0);
    for (int i = 0; i < n; ++i) ASSERT_EQ(voice->ratioHistory[i], 1.0f);
}

TEST(VoiceInitialState, UnusableSizeLeavesTheVoiceNotReady)
{
    ShifterVoice voice(3000, 1.0f, 44100.0f); // not a power of two: the transform refuses it
    EXPECT_FALSE(voice.ready);
    // The outputs start at 7 so that any write, even of silence, would show.
    float in[2] = {0.5f, 0.5f}, out[2] = {7.0f, 7.0f};
    voice.processFrame(in, out, 2);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], 7.0f);
    // Neither call has a result to check; the test only needs them to return on a voice that isn't
    // ready.
    voice.reset();
    voice.restart();
}

TEST(VoiceReset, ClearsSignalStateButKeepsPhasorsAndPositions)
{
    auto voice = fixture::makeVoice(44100.0f);
    const int n = voice->fftSize, h = n / 2;
    SCOPED_TRACE("noise seed 11");
    // The run ends 77 samples past a whole number of 256-sample hops.
    fixture::stream(*voice, testsignal::whiteNoise(3 * n + 77, 11), 1.0f);
    const std::vector<float> phasors(voice->synthPhasor[0], voice->synthPhasor[0] + n);
    const int inputPos = voice->inputPos, outputPos = voice->outputPos;
    // The stream ran at ratio 1, so finding 1.5 in the history shows that reset fills it from the
    // target ratio.
    voice->targetRatio = 1.5f;
    voice->reset();
    for (int i = 0; i < n; ++i) ASSERT_EQ(voice->ratioHistory[i], 1.5f);
    for (int k = 0; k < h; ++k) ASSERT_EQ(voice->onsetAge[k], 0);
    for (int i = 0; i < 2 * n; ++i) ASSERT_EQ(voice->outputRing[0][i], 0.0f);
    for (int i = 0; i < n; ++i) ASSERT_EQ(voice->inputRing[0][i], 0.0f);
    for (int k = 0; k <= h; ++k) ASSERT_EQ(voice->magnitude[0][k], 0.0f);
    EXPECT_EQ(voice->analysisCount, 0);
    EXPECT_EQ(voice->synthesisCount, 0);
    EXPECT_EQ(voice->inputPos, inputPos);
    EXPECT_EQ(voice->outputPos, outputPos);
    EXPECT_TRUE(std::equal(phasors.begin(), phasors.end(), voice->synthPhasor[0]));
}

TEST(VoiceRestart, SilencesTheRingsOnly)
{
    auto voice = fixture::makeVoice(44100.0f);
    const int n = voice->fftSize;
    SCOPED_TRACE("noise seed 12");
    const auto noise = testsignal::whiteNoise(2 * (3 * n + 77), 12);
    std::vector<float> out(2);
    // The noise is read as interleaved stereo, two values per call, so both channels' rings are
    // filled.
    for (std::size_t t = 0; t + 1 < noise.size(); t += 2) voice->processFrame(&noise[t], out.data(), 2);
    const std::vector<float> ring(voice->outputRing[1], voice->outputRing[1] + 2 * n);
    const std::vector<float> magnitudes(voice->magnitude[0], voice->magnitude[0] + n / 2);
    const int counts[2] = {voice->analysisCount, voice->synthesisCount};
    voice->targetRatio = 0.5f;
    voice->restart();
    // The mask also wraps negative indices: with outputPos at 77 and n = 2048, the first one is
    // -1971, which becomes 2125 in the ring of 4096.
    for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(voice->inputRing[ch][i], 0.0f);
        // The N output positions still to be read are silent; the other N stay.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(voice->outputRing[ch][(voice->outputPos - n + i) & voice->outputMask], 0.0f);
    }
    // The half of the ring starting at outputPos has to match the copy taken before the restart.
    // Only channel 1 was copied.
    for (int i = 0; i < n; ++i) {
        const int p = (voice->outputPos + i) & voice->outputMask;
        ASSERT_EQ(voice->outputRing[1][p], ring[p]);
    }
    for (int i = 0; i < n; ++i) ASSERT_EQ(voice->ratioHistory[i], 0.5f);
    // Unlike reset, restart leaves the magnitudes and both step counters as they were.
    EXPECT_TRUE(std::equal(magnitudes.begin(), magnitudes.end(), voice->magnitude[0]));
    EXPECT_EQ(voice->analysisCount, counts[0]);
    EXPECT_EQ(voice->synthesisCount, counts[1]);
}

} // namespace
