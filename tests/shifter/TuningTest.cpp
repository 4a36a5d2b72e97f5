// Tuning through the real engine: a sine shifted by whole and fractional
// semitones comes out at its target frequency, at its level and as a clean
// tone, at every sample rate, from the constant voice and from a MIDI voice.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "SignalTools.h"
#include "engine/AudioEngine.h"
#include "engine/ParameterIndex.h"
#include "shifter/ShifterBank.h"

namespace {

// Tolerances, each with its reason.
constexpr double kCentsTolerance = 0.5; // well below what a trained ear hears against a reference
// Every case sounds at about the ratio-1 gain of 1.04 (+0.34 dB); a held note
// that is 1 dB off is about what a listener begins to notice.
constexpr double kLevelToleranceDb = 1.0;
// The lowest purity any case of this table reached before the hops were
// exact, less 1 dB: the figure varies by some dB from case to case with the
// moments the onsets of the attack fall on.
constexpr double kLowestPurityDb = 28.5;
constexpr double kToneHz = 441.0; // a whole number of samples per period at 44.1 kHz
constexpr double kAmplitude = 0.5;

// Whole semitones, and wheel positions between them (the wheel is not snapped).
const double kShifts[] = {-24.0, -12.0, -7.0, -5.0, -1.0, 1.0, 5.0, 7.0, 12.0, 19.0, 24.0, -17.4, -2.5, 3.7, 13.73};
const float kRates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f};

struct Measured {
    double cents, levelDb, purityDb;
};

// The pitch wheel spans 48 semitones, jumps to its target (no glide, no
// physics) and is not snapped; in voice-list mode the note carries the whole
// semitones and the wheel the rest.
Measured measure(float rate, bool midiVoice, double semitones)
{
    auto engine = std::make_unique<AudioEngine>();
    engine->prepare(0, rate);
    const int n = engine->bank->fftSize;
    const double noteShift = midiVoice ? std::floor(semitones) : 0.0;
    const double wheelShift = semitones - noteShift;
    engine->storeParameter(parameterIndex::range, 6.0f / 7.0f);
    engine->storeParameter(parameterIndex::snap, 0.0f);
    engine->storeParameter(parameterIndex::smooth, 0.0f);
    engine->storeParameter(parameterIndex::pitchWheel, static_cast<float>(0.5 + wheelShift / 48.0));
    engine->storeParameter(parameterIndex::constantOn, midiVoice ? 0.0f : 1.0f);
    float nothing[1] = {0.0f};
    const float* noInput[2] = {nothing, nothing};
    float* noOutput[2] = {nothing, nothing};
    engine->processBlock(noInput, noOutput, 2, 2, 0); // applies the parameters
    engine->parkWheels();
    if (midiVoice) engine->noteOn(60 + static_cast<int>(noteShift));

    // A MIDI voice fades in N + 612 samples after its note and sounds N later.
    const std::size_t frames = static_cast<std::size_t>(7 * n), from = static_cast<std::size_t>(3 * n);
    const double f = kToneHz / rate;
    const std::vector<float> x = testsignal::sine(frames, f, kAmplitude);
    std::vector<float> y(frames);
    const float* in[1] = {x.data()};
    float* out[1] = {y.data()};
    for (std::size_t t = 0; t < frames; t += 256) {
        const int block = static_cast<int>(std::min<std::size_t>(256, frames - t));
        const float* blockIn[1] = {in[0] + t};
        float* blockOut[1] = {out[0] + t};
        engine->processBlock(blockIn, blockOut, 1, 1, block);
    }

    const double target = f * std::exp2(semitones / 12.0);
    const double found = testsignal::peakFrequencyNear(y, from, frames, target, 0.03);
    const double toneAmplitude = 2.0 * testsignal::hannAmplitude(y, from, frames, found);
    return {1200.0 * std::log2(found / target), 20.0 * std::log10(toneAmplitude / kAmplitude),
            testsignal::toneToResidualDb(y, from, frames, found, static_cast<std::size_t>(n))};
}

class Tuning : public testing::TestWithParam<float> {};

TEST_P(Tuning, EveryShiftLandsOnItsTarget)
{
    const float rate = GetParam();
    for (bool midiVoice : {false, true}) {
        for (const double semitones : kShifts) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << (midiVoice ? "MIDI voice" : "constant voice")
                                            << ", " << semitones << " semitones");
            const Measured m = measure(rate, midiVoice, semitones);
            std::printf("%6.0f Hz %-8s %+6.2f st: %+7.3f cents, level %+6.2f dB, purity %5.1f dB\n",
                        static_cast<double>(rate), midiVoice ? "MIDI" : "constant", semitones, m.cents, m.levelDb,
                        m.purityDb);
            EXPECT_LT(std::fabs(m.cents), kCentsTolerance);
            EXPECT_LT(std::fabs(m.levelDb), kLevelToleranceDb);
            EXPECT_GE(m.purityDb, kLowestPurityDb);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, Tuning, testing::ValuesIn(kRates),
                         [](const testing::TestParamInfo<float>& rate) {
                             return std::to_string(static_cast<int>(rate.param));
                         });

} // namespace
