// ShifterBank: turns the owner's semitone settings into ratios for its
// voices, runs one voice or the owner's voice list, and sums the outputs.
// Set-up builds the voices.

#include "shifter/ShifterBank.h"

#include <cmath>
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
    ready = true;
}

void ShifterBank::resetVoices()
{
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

void ShifterBank::updateRatios(int v, const BankControl& control, float offset)
{
    const float p = control.pitchSemitones + offset;
    const float f = control.formantSemitones + offset;
    if (p != lastPitchSemitones[v]) {
        lastPitchSemitones[v] = p;
        const long double power = semitonePower(p);
        pitchRatio[v] = static_cast<float>(power);
        formantCorrection[v] = static_cast<float>(power / semitonePower(f));
    }
    if (f != lastFormantSemitones[v]) {
        lastFormantSemitones[v] = f;
        formantCorrection[v] = static_cast<float>(pitchRatio[v] / semitonePower(f));
    }
}

void ShifterBank::setVoiceInputs(int v, bool preserveFormants)
{
    ShifterVoice* voice = voiceSlots[v];
    voice->formantRatio = preserveFormants ? formantCorrection[v] : 1.0f;
    voice->targetRatio = limitRatio(pitchRatio[v]);
}

void ShifterBank::processFrame(const BankControl& control, const float* in, float* out, int channels)
{
    if (!ready) return;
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
