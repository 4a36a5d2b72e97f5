// ShifterBank: turns the owner's semitone settings into ratios for its
// voices, runs one voice or the owner's voice list, and sums the outputs.
// Set-up builds the voices.

#include "shifter/ShifterBank.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "shifter/ShifterVoice.h"

namespace {

// A value no semitone setting takes, so that the first frame computes the ratios.
constexpr float kUnsetSemitones = -12312330.0f;

// The single-precision value of 2^(1/12); its powers are taken in long double.
constexpr float kSemitoneRatio = 1.0594631433486938f;
const long double kLog2Semitone = std::log2(static_cast<long double>(kSemitoneRatio));

long double semitonePower(float semitones)
{
    return std::exp2(static_cast<long double>(semitones) * kLog2Semitone);
}

// The ratios are long double values stored as floats, recomputed in every
// frame while a wheel glides (eight voices, two or three powers each). The
// same floats come from double arithmetic, whose error (a few units of
// 1e-16) cannot move the rounding to float unless the double result lies
// within that distance of a midpoint between two floats; only then, about
// once in a million, is the long double value taken.
const double kLog2SemitoneDouble = static_cast<double>(kLog2Semitone);

// `value` rounded to float, or false when it lies too near a rounding
// midpoint (or is not a normal float) to be sure of the rounding.
bool roundsSafely(double value, float& rounded)
{
    const float f = static_cast<float>(value);
    // Positive normal floats only (every ratio is positive); their
    // neighbours are the next bit patterns.
    if (!(f >= FLT_MIN && f < FLT_MAX)) return false;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const uint32_t belowBits = bits - 1, aboveBits = bits + 1;
    float belowFloat, aboveFloat;
    std::memcpy(&belowFloat, &belowBits, sizeof belowFloat);
    std::memcpy(&aboveFloat, &aboveBits, sizeof aboveFloat);
    const double below = static_cast<double>(belowFloat);
    const double above = static_cast<double>(aboveFloat);
    const double gap = std::min(static_cast<double>(f) - below, above - static_cast<double>(f));
    const double distance = std::fabs(value - static_cast<double>(f));
    if (!(distance < 0.5 * gap - 1e-13 * std::fabs(value))) return false;
    rounded = f;
    return true;
}

// float(c^p) and float(c^p / c^f), as from the long double powers.
float pitchPower(float p, double& power)
{
    power = std::exp2(static_cast<double>(p) * kLog2SemitoneDouble);
    float rounded;
    if (std::fabs(p) < 1000.0f && roundsSafely(power, rounded)) return rounded;
    power = std::nan("");
    return static_cast<float>(semitonePower(p));
}

float formantQuotient(float p, double pitch, float f)
{
    float rounded;
    if (std::fabs(f) < 1000.0f && std::isfinite(pitch) &&
        roundsSafely(pitch / std::exp2(static_cast<double>(f) * kLog2SemitoneDouble), rounded))
        return rounded;
    return static_cast<float>(semitonePower(p) / semitonePower(f));
}

float ratioOverPower(float ratio, float f)
{
    float rounded;
    if (std::fabs(f) < 1000.0f &&
        roundsSafely(static_cast<double>(ratio) / std::exp2(static_cast<double>(f) * kLog2SemitoneDouble), rounded))
        return rounded;
    return static_cast<float>(ratio / semitonePower(f));
}

constexpr float kLowestRatio = 1e-10f; // far below any audible shift: the voice goes silent
constexpr float kHighestRatio = 96.0f;

// Limits a pitch ratio to 1e-10 .. 96; a NaN ratio counts as the lowest.
float limitRatio(float r)
{
    if (!(r >= kLowestRatio)) return kLowestRatio;
    if (r > kHighestRatio) return kHighestRatio;
    return r;
}

} // namespace

ShifterBank::ShifterBank()
{
    // Not ready until setSampleRate.
    for (int v = 0; v < kBankVoices; ++v) {
        lastPitchSemitones[v] = kUnsetSemitones;
        lastFormantSemitones[v] = kUnsetSemitones;
    }
}

ShifterBank::~ShifterBank()
{
    // Voices that read another's tables go before the one that holds them.
    for (bool holders : {false, true})
        for (ShifterVoice*& voice : voiceSlots)
            if (voice && voice->sharedTables != holders) {
                delete voice;
                voice = nullptr;
            }
}

void ShifterBank::setSampleRate(float sr)
{
    ready = false;
    setupRate = 0.0f;
    int32_t n;
    float scale; // sr over the reference rate of its range
    if (sr <= 48000.0f) {
        n = 2048;
        scale = sr * 2.2675737e-5f; // / 44100
    } else if (sr <= 96000.0f) {
        n = 4096;
        scale = sr * 1.5625e-5f; // / 64000
    } else {
        n = 8192;
        scale = sr * 1.0416667e-5f; // / 96000
    }

    fftSize = n;

    // The old voices go first: some of them read the tables of another.
    for (ShifterVoice*& slot : voiceSlots) {
        delete slot;
        slot = nullptr;
    }
    // A voice that cannot get its memory is dropped; its slot stays empty and
    // contributes silence. The first voice built holds the transform and the
    // read-only tables; the others read them. Each voice starts its steps an
    // eighth of a hop after the one before, so that voices running at the
    // same ratio do not all step in the same frame.
    const ShifterVoice* tables = nullptr;
    for (int v = 0; v < kBankVoices; ++v) {
        ShifterVoice* voice = new (std::nothrow) ShifterVoice(n, scale, sr, tables);
        if (voice && !voice->ready) {
            delete voice;
            voice = nullptr;
        }
        if (voice) {
            if (!tables) tables = voice;
            voice->staggerSteps(v, kBankVoices);
        }
        voiceSlots[v] = voice;
    }
    setupRate = sr;
    frameClock = 0;
    ready = true;
}

void ShifterBank::resetVoices()
{
    frameClock = 0;
    for (ShifterVoice* voice : voiceSlots)
        if (voice) voice->reset();
}

void ShifterBank::retireVoice(int finished, int last)
{
    if (finished < 0 || finished >= kBankVoices || last < 0 || last >= kBankVoices) return;
    ShifterVoice* moving = voiceSlots[last];
    voiceSlots[last] = voiceSlots[finished];
    voiceSlots[finished] = moving;
}

void ShifterBank::recomputeRatios(int v, float p, float f)
{
    if (p != lastPitchSemitones[v]) {
        lastPitchSemitones[v] = p;
        double power;
        pitchRatio[v] = pitchPower(p, power);
        formantCorrection[v] = formantQuotient(p, power, f);
    }
    if (f != lastFormantSemitones[v]) {
        lastFormantSemitones[v] = f;
        formantCorrection[v] = ratioOverPower(pitchRatio[v], f);
    }
}

void ShifterBank::setVoiceInputs(int v, bool preserveFormants)
{
    ShifterVoice* voice = voiceSlots[v];
    voice->formantRatio = preserveFormants ? formantCorrection[v] : 1.0f;
    voice->targetRatio = limitRatio(pitchRatio[v]);
    // Voice v's steps belong v eighths of a hop after those of voice 0, as
    // staggerSteps placed them (ShifterVoice::gridClock).
    voice->gridClock = frameClock - static_cast<uint32_t>(v) * static_cast<uint32_t>(fftSize / 64);
}

void ShifterBank::processFrame(const BankControl& control, const float* in, float* out, int channels)
{
    if (!ready) return;
    frameClock += 1;
    out[0] = out[1] = 0.0f;
    const int32_t used = channels < 2 ? 1 : 2;
    const bool preserve = control.preserveFormants;

    if (control.singleVoice) {
        updateRatios(0, control, control.voices[0].semitoneOffset);
        if (ShifterVoice* voice = voiceSlots[0]) {
            setVoiceInputs(0, preserve);
            // A voice that missed frames still holds the audio of its last run;
            // clear it rather than play that audio again.
            if (!voiceZeroRan) voice->restart();
            voiceZeroRan = true;
            float y[2] = {0.0f, 0.0f};
            voice->processFrame(in, y, used);
            for (int32_t ch = 0; ch < used; ++ch) out[ch] += y[ch];
        }
        return;
    }

    int32_t count = control.voiceCount;
    if (count > kBankVoices) count = kBankVoices;
    if (count < 0) count = 0;
    voiceZeroRan = count > 0;
    for (int32_t v = 0; v < count; ++v) {
        const BankVoiceControl& entry = control.voices[v];
        updateRatios(v, control, entry.semitoneOffset);
        ShifterVoice* voice = voiceSlots[v];
        if (voice) setVoiceInputs(v, preserve);
        if (entry.restart && voice) voice->restart();
        const float g = entry.gain > 0.0f ? entry.gain : 0.0f; // negative (or NaN) gain: silent
        if (!voice) continue;
        float y[2] = {0.0f, 0.0f};
        voice->processFrame(in, y, used);
        for (int32_t ch = 0; ch < used; ++ch) out[ch] += y[ch] * g;
    }
}
