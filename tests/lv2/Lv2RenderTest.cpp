// The LV2 plug-in renders exactly what the VST build renders from the same
// input, settings and MIDI; a pitch setting of +7 semitones shifts a tone; the
// latency port follows the sample rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/lv2/Lv2Host.h"
#include "tests/plugin/PluginHarness.h"

namespace {

using Midi = std::vector<std::vector<uint8_t>>;

// The one index goes to the VST's setParameter and to the LV2 control array, so both must number
// the parameters alike.
struct Setting {
    int index;
    float value;
};

struct RenderCase {
    const char* what;
    float rate;
    int blockSize;
    std::vector<Setting> settings;
    std::vector<std::pair<int, Midi>> midi; // messages before the given block
};

struct Rendered {
    std::vector<float> left, right;
    int latency = -1;
};

constexpr double kPi = 3.14159265358979323846;

// Two tones of whole-sample periods at 44.1 kHz, one per channel.
void stereoInput(int frames, float rate, std::vector<float>& left, std::vector<float>& right) {
    left.resize(static_cast<size_t>(frames));
    right.resize(static_cast<size_t>(frames));
    for (int t = 0; t < frames; ++t) {
        left[t] = static_cast<float>(0.4 * std::sin(2.0 * kPi * 441.0 * t / rate));
        right[t] = static_cast<float>(0.3 * std::sin(2.0 * kPi * 330.75 * t / rate + 1.0));
    }
}

// Returns the first entry for the block, so all messages for one block belong in a single entry.
// The pointer leads into c and is null when the block has none.
const Midi* midiBefore(const RenderCase& c, int block) {
    for (const auto& [at, messages] : c.midi)
        if (at == block)
            return &messages;
    return nullptr;
}

// The VST build as the offline renderer drives it: rate, settings, then the
// program selected once more, which stands the wheels on their settings.
Rendered renderVst(const RenderCase& c, const std::vector<float>& left, const std::vector<float>& right) {
    PluginUnderTest vst;
    vst.resumeAt(c.rate);
    for (const Setting& s : c.settings)
        vst.instance->setParameter(s.index, s.value);
    vst.dispatch(effSetProgram, 0, 0);
    Rendered out;
    // Read after the rate is set, as the expected value for the LV2 latency port.
    out.latency = vst.effect()->initialDelay;
    std::vector<float> inL(c.blockSize), inR(c.blockSize), outL(c.blockSize), outR(c.blockSize);
    const int frames = static_cast<int>(left.size());
    for (int start = 0, block = 0; start < frames; start += c.blockSize, ++block) {
        // The last block may be short: 22050 frames in blocks of 512 make 43 full blocks and one
        // of 34. Just n samples are copied in and appended, so the buffers' stale tails stay out
        // of the result.
        const int n = std::min(c.blockSize, frames - start);
        if (const Midi* m = midiBefore(c, block))
            vst.sendMidi(*m);
        std::copy(left.begin() + start, left.begin() + start + n, inL.begin());
        std::copy(right.begin() + start, right.begin() + start + n, inR.begin());
        float* in[2] = {inL.data(), inR.data()};
        float* o[2] = {outL.data(), outR.data()};
        vst.instance->processReplacing(in, o, n);
        out.left.insert(out.left.end(), outL.begin(), outL.begin() + n);
        out.right.insert(out.right.end(), outR.begin(), outR.begin() + n);
    }
    return out;
}

Rendered renderLv2(const RenderCase& c, const std::vector<float>& left, const std::vector<float>& right) {
    Lv2Instance lv2(c.rate);
    // EXPECT, not ASSERT, because ASSERT returns without a value and this function has one to
    // return; hence the separate check below.
    EXPECT_TRUE(lv2.created());
    Rendered out;
    if (!lv2.created())
        return out;
    // Set before activate, so that the plug-in has the settings from the start, as the VST has
    // them before its program is selected.
    for (const Setting& s : c.settings)
        lv2.control(s.index) = s.value;
    lv2.activate();
    const int frames = static_cast<int>(left.size());
    for (int start = 0, block = 0; start < frames; start += c.blockSize, ++block) {
        const int n = std::min(c.blockSize, frames - start);
        const Midi* m = midiBefore(c, block);
        lv2.run(left.data() + start, right.data() + start, n, out.left, out.right, m ? *m : Midi{});
    }
    // The plug-in writes this port while it runs; before that it holds the -1 it was initialised
    // with.
    out.latency = static_cast<int>(lv2.latency());
    return out;
}

// Index of the first sample where two renders differ, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    // A length mismatch also gives 0, so a 0 does not prove that the first samples differ.
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return static_cast<long>(i);
    return -1;
}

// The middle, 12/24, is no shift, and each semitone adds 1/24: 12/24 + 7/24 = 19/24.
constexpr float kSevenUp = 19.0f / 24.0f; // +7 semitones on the default 24-semitone span

TEST(Lv2Render, MatchesTheVstBuildBitForBit) {
    // MIDI is placed by block, so its time depends on the block size: block 20 of 1000 frames
    // starts at frame 20000. Each render lasts half a second, 48 blocks in that case, and a
    // message set for a later block would never be sent. A wheel at 7/24 lies 5/24 below the
    // middle, which makes -5 semitones.
    const RenderCase cases[] = {
        {"pitch +7 semitones", 44100.0f, 512, {{0, kSevenUp}}, {}},
        {"formant -5 with formants preserved, half mix, 48 kHz, blocks of 64",
         48000.0f,
         64,
         {{12, 7.0f / 24.0f}, {10, 1.0f}, {1, 0.5f}},
         {}},
        {"eight voices from MIDI notes at 96 kHz",
         96000.0f,
         1000,
         {{11, 0.0f}},
         {{2, {{0x90, 67, 100}, {0x91, 55, 90}}}, {20, {{0x80, 67, 0}}}}},
        {"constant mode: a note transposes", 44100.0f, 128, {}, {{3, {{0x90, 48, 100}}}}},
        {"pitch bend swings the wheel with physics on",
         44100.0f,
         256,
         {{3, 0.8f}, {4, 0.3f}, {7, 0.0f}},
         {{4, {{0xE0, 0x00, 0x60}}}, {40, {{0xB0, 7, 20}}}}},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> left, right;
        stereoInput(static_cast<int>(c.rate / 2), c.rate, left, right);
        const Rendered vst = renderVst(c, left, right);
        const Rendered lv2 = renderLv2(c, left, right);
        EXPECT_EQ(lv2.latency, vst.latency);
        EXPECT_EQ(firstDifference(lv2.left, vst.left), -1);
        EXPECT_EQ(firstDifference(lv2.right, vst.right), -1);
        // Not silence, so that equality means something.
        double energy = 0.0;
        // For scale, the left input tone alone has an energy of about 0.4² / 2 × 22050 = 1764 at
        // 44.1 kHz.
        for (float v : lv2.left)
            energy += static_cast<double>(v) * v;
        EXPECT_GT(energy, 1.0);
    }
}

// The strongest frequency of a signal between lowHz and highHz, from a
// Hann-windowed DFT sweep (1 Hz, then 0.01 Hz around the peak).
double peakFrequency(const std::vector<float>& x, double rate, double lowHz, double highHz) {
    // Needs at least two samples, since the window divides by n - 1.
    const size_t n = x.size();
    std::vector<double> windowed(n);
    for (size_t i = 0; i < n; ++i)
        windowed[i] = x[i] * (0.5 - 0.5 * std::cos(2.0 * kPi * i / (n - 1)));
    auto magnitude = [&](double hz) {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * kPi * hz / rate;
        for (size_t i = 0; i < n; ++i) {
            re += windowed[i] * std::cos(w * i);
            im -= windowed[i] * std::sin(w * i);
        }
        // The squared magnitude peaks at the same frequency, so no root is taken.
        return re * re + im * im;
    };
    double best = lowHz, bestMagnitude = -1.0;
    for (double hz = lowHz; hz <= highHz; hz += 1.0)
        if (double m = magnitude(hz); m > bestMagnitude)
            bestMagnitude = m, best = hz;
    const double coarse = best;
    // The fine sweep must beat the coarse peak to replace it, and may step up to 1 Hz outside the
    // given limits.
    for (double hz = coarse - 1.0; hz <= coarse + 1.0; hz += 0.01)
        if (double m = magnitude(hz); m > bestMagnitude)
            bestMagnitude = m, best = hz;
    return best;
}

TEST(Lv2Render, SevenSemitonesUpShiftsATone) {
    const float rate = 44100.0f;
    const int frames = 32768;
    std::vector<float> tone(frames), silence(frames, 0.0f);
    for (int t = 0; t < frames; ++t)
        tone[t] = static_cast<float>(0.5 * std::sin(2.0 * kPi * 441.0 * t / rate));
    Lv2Instance lv2(rate);
    ASSERT_TRUE(lv2.created());
    lv2.control(0) = kSevenUp;
    lv2.activate();
    std::vector<float> left, right;
    // 32768 is 64 blocks of 512, so no block reads past the tone.
    for (int start = 0; start < frames; start += 512)
        lv2.run(tone.data() + start, tone.data() + start, 512, left, right);
    // After the latency and one more transform length, the shift is steady.
    const std::vector<float> steady(left.begin() + 2 * 2048, left.end());
    // The limits take in both 441 Hz and the expected 660.75 Hz, so an unshifted tone would be
    // found and show as 0 semitones. The 0.01 semitone allowed below is about 0.38 Hz here.
    const double hz = peakFrequency(steady, rate, 300.0, 1200.0);
    const double semitones = 12.0 * std::log2(hz / 441.0);
    std::printf("441 Hz at +7 semitones: %.2f Hz, a shift of %.3f semitones\n", hz, semitones);
    // Within a cent (the sweep resolves 0.03 cent); the VST build gives the
    // same bits (MatchesTheVstBuildBitForBit).
    EXPECT_NEAR(semitones, 7.0, 0.01);
}

TEST(Lv2Render, LatencyPortFollowsTheSampleRate) {
    const struct {
        double rate;
        float latency;
    } cases[] = {{44100.0, 2048.0f}, {48000.0, 2048.0f}, {88200.0, 4096.0f}, {96000.0, 4096.0f}, {192000.0, 8192.0f}};
    for (const auto& c : cases) {
        Lv2Instance lv2(c.rate);
        ASSERT_TRUE(lv2.created());
        lv2.activate();
        std::vector<float> in(64, 0.0f), l, r;
        // One run is enough for the port to be written, even one far shorter than the latency.
        lv2.run(in.data(), in.data(), 64, l, r);
        EXPECT_EQ(lv2.latency(), c.latency) << c.rate;
    }
}

TEST(Lv2Render, RefusesUnusableSampleRates) {
    // NaN is a case of its own: it compares false with everything, so a plain test for rate <= 0
    // would let it through.
    for (double rate : {0.0, -44100.0, std::nan("")}) {
        Lv2Instance lv2(rate);
        EXPECT_FALSE(lv2.created()) << rate;
    }
}

} // namespace
