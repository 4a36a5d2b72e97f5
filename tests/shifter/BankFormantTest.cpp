// "Preserve formants" on a synthetic vowel, through the bank: the spectral
// envelope stays where it was while the pitch moves, or moves by the formant
// setting alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "BankFixture.h"
#include "SignalTools.h"

namespace {

constexpr double kRate = 44100.0;
constexpr double kHighestHarmonic = 5000.0;

// Three formant peaks over a floor: the vowel's true envelope (linear amplitude).
double vowelEnvelope(double hz)
{
    struct Peak {
        double centre, width, level;
    };
    const Peak peaks[] = {{700.0, 110.0, 1.0}, {1200.0, 130.0, 0.6}, {2600.0, 180.0, 0.3}};
    double a = 0.03;
    for (const Peak& p : peaks) a += p.level * std::exp(-0.5 * std::pow((hz - p.centre) / p.width, 2.0));
    return a;
}

std::vector<float> vowel(std::size_t count, double fundamental, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::acos(-1.0));
    std::vector<double> x(count, 0.0);
    for (double f = fundamental; f < kHighestHarmonic; f += fundamental) {
        const double a = 0.08 * vowelEnvelope(f), w = 2.0 * std::acos(-1.0) * f / kRate, p = phase(generator);
        for (std::size_t t = 0; t < count; ++t) x[t] += a * std::sin(w * static_cast<double>(t) + p);
    }
    return std::vector<float>(x.begin(), x.end());
}

struct Harmonic {
    double hz;
    double db;
};

// Level (dB) of every output harmonic h * fundamental * ratio from below
// 200 Hz to above 4000 Hz.
std::vector<Harmonic> harmonicLevels(const std::vector<float>& y, std::size_t from, double spacing)
{
    std::vector<Harmonic> levels;
    for (double f = spacing; f < 4000.0 + spacing; f += spacing) {
        if (f < 200.0 - spacing) continue;
        const double a = testsignal::hannAmplitude(y, from, y.size(), f / kRate);
        levels.push_back({f, 20.0 * std::log10(a + 1e-12)});
    }
    return levels;
}

// RMS difference in dB, over the harmonics in 200 .. 4000 Hz, between the
// measured envelope and the vowel envelope read at hz / 2^(shift / 12), after
// removing the mean difference (the gain). Both envelopes are the dB levels
// averaged over each harmonic and its two neighbours, so that the ripple of
// single harmonics does not count as envelope. Only harmonics measured within
// 25 dB of the strongest count: in the valleys between formants the
// shifter's own leakage sets the level.
double envelopeError(const std::vector<Harmonic>& levels, double shiftSemitones)
{
    const double scale = std::pow(2.0, -shiftSemitones / 12.0);
    auto expected = [scale](double hz) { return 20.0 * std::log10(vowelEnvelope(hz * scale)); };
    double strongest = -1e300;
    for (const Harmonic& h : levels) strongest = std::max(strongest, h.db);
    std::vector<double> d;
    double mean = 0.0;
    for (std::size_t i = 1; i + 1 < levels.size(); ++i) {
        if (levels[i].hz < 200.0 || levels[i].hz >= 4000.0 || levels[i].db < strongest - 25.0) continue;
        const double measured = (levels[i - 1].db + levels[i].db + levels[i + 1].db) / 3.0;
        const double target =
            (expected(levels[i - 1].hz) + expected(levels[i].hz) + expected(levels[i + 1].hz)) / 3.0;
        d.push_back(measured - target);
        mean += d.back();
    }
    mean /= static_cast<double>(d.size());
    double sum = 0.0;
    for (double v : d) sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<double>(d.size()));
}

// The envelope shift (semitones) that best explains the measured levels.
double bestShift(const std::vector<Harmonic>& levels)
{
    double best = 0.0, bestError = 1e300;
    for (double s = -8.0; s <= 8.0; s += 0.01) {
        const double e = envelopeError(levels, s);
        if (e < bestError) {
            bestError = e;
            best = s;
        }
    }
    return best;
}

const uint32_t kSeed = 1207;

struct Shifted {
    std::vector<float> y;
    // The harmonics land at the pitch ratio (the frame spacings average to
    // it exactly), and so does the envelope.
    double harmonicRatio;
    double fundamental; // of the input
};

Shifted shiftedVowel(double fundamental, bool preserve, float pitch, float formant)
{
    fixture::Bank b(static_cast<float>(kRate));
    b.preserveFormants(preserve);
    Shifted s;
    s.y = b.run(vowel(12 * 2048, fundamental, kSeed), pitch, formant);
    const ShifterVoice& voice = *b.bank.voiceSlots[0];
    s.harmonicRatio = static_cast<double>(voice.currentRatio);
    s.fundamental = fundamental;
    return s;
}

std::vector<Harmonic> harmonicLevels(const Shifted& s, std::size_t from)
{
    return harmonicLevels(s.y, from, s.fundamental * s.harmonicRatio);
}

class BankFormants : public testing::TestWithParam<double> {};

TEST_P(BankFormants, PreserveKeepsTheEnvelopeWhileThePitchMoves)
{
    const double f0 = GetParam();
    SCOPED_TRACE(testing::Message() << "fundamental " << f0 << " Hz, phase seed " << kSeed);
    const std::size_t from = 4 * 2048;
    for (float pitch : {7.0f, -5.0f}) {
        const Shifted shiftedOn = shiftedVowel(f0, true, pitch, 0.0f);
        const auto on = harmonicLevels(shiftedOn, from);
        const auto off = harmonicLevels(shiftedVowel(f0, false, pitch, 0.0f), from);
        const double onError = envelopeError(on, 0.0), offError = envelopeError(off, 0.0);
        // With the switch off the envelope follows the pitch instead.
        const double offFollowing = envelopeError(off, pitch);
        const double onShift = bestShift(on), offShift = bestShift(off);
        std::printf("f0 %.0f Hz, pitch %+.0f (harmonics at %.5f x, pitch ratio %.5f): envelope error %.2f dB with "
                    "Preserve formants on, %.2f dB off (%.2f dB against the pitch-shifted envelope); best envelope "
                    "shift on %+.2f, off %+.2f semitones\n",
                    f0, static_cast<double>(pitch), shiftedOn.harmonicRatio,
                    static_cast<double>(fixture::semitones(pitch)), onError, offError, offFollowing, onShift,
                    offShift);
        SCOPED_TRACE(testing::Message() << "pitch " << pitch);
        EXPECT_LT(onError, 0.6 * offError);
        EXPECT_LT(onError, 5.0);
        EXPECT_LT(offFollowing, 3.0);
        EXPECT_NEAR(onShift, 0.0, 1.0);
        EXPECT_NEAR(offShift, pitch, 0.5);
    }
}

TEST_P(BankFormants, FormantSettingAloneMovesTheEnvelope)
{
    const double f0 = GetParam();
    SCOPED_TRACE(testing::Message() << "fundamental " << f0 << " Hz, phase seed " << kSeed);
    const auto levels = harmonicLevels(shiftedVowel(f0, true, 0.0f, 3.0f), 4 * 2048);
    const double shift = bestShift(levels);
    std::printf("f0 %.0f Hz, formant +3, pitch 0: envelope moved by %+.2f semitones (error %.2f dB at that shift, "
                "%.2f dB unshifted)\n",
                f0, shift, envelopeError(levels, shift), envelopeError(levels, 0.0));
    EXPECT_NEAR(shift, 3.0, 0.5);
}

// Harmonics 5 to 10 bins apart at 44.1 kHz.
INSTANTIATE_TEST_SUITE_P(Fundamentals, BankFormants, testing::Values(110.0, 147.0, 220.0),
                         [](const testing::TestParamInfo<double>& f) {
                             return std::to_string(static_cast<int>(f.param)) + "Hz";
                         });

} // namespace
