// The engine record's life cycle, its parameter store and the block loop.

#include "AudioEngine.h"

#include <cmath>

#include "FloatModeGuard.h"
#include "ParameterIndex.h"
#include "ParameterRules.h"

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

void writeSilence(float* const* outputs, int outputCount, int frames) {
    for (int ch = 0; ch < outputCount; ++ch)
        for (int t = 0; t < frames; ++t)
            outputs[ch][t] = 0.0f;
}

int channelCount(const void* buffers, int count) {
    if (buffers == nullptr || count < 0)
        return 0;
    return count > 2 ? 2 : count;
}

} // namespace

AudioEngine::AudioEngine() : bank(new ShifterBank) { ready.store(1, relaxed); }

AudioEngine::~AudioEngine() { delete bank; }

void AudioEngine::prepare(int32_t programIndex, float rate) {
    RebuildScope rebuild(rebuildGuard);
    // The bank's extended-precision tables and the wheel rules are computed in
    // the same floating-point mode as the block loop, whatever the host's mode.
    FloatModeGuard floatMode;
    currentProgram = programIndex;
    sampleRate = rate;
    // Loading a program at the rate the bank is built for keeps the voices,
    // their tables and the dry delay lines: nothing is allocated, and the dry
    // signal runs on through the load (resetVoices clears the voices' state).
    if (!bank->ready || bank->setupRate != rate || !dryDelaysHeld) {
        bank->setSampleRate(rate);
        // Without both dry delays the output cannot keep the latency: stay silent.
        bool held = true;
        for (DelayLine& line : dryDelay)
            held = line.resize(bank->fftSize) && held;
        dryDelaysHeld = held;
    }
    applyChangedParameters(true);
}

void AudioEngine::resetVoices() {
    RebuildScope rebuild(rebuildGuard);
    bank->resetVoices();
    for (auto& held : keyHeld)
        held.store(0, relaxed);
    keysChanged.store(1, relaxed);
}

void AudioEngine::storeParameter(int index, float value) {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kParameterCount))
        return;
    if (index < kStoredParameters)
        program.storeValue(index, value);
    const uint8_t on = parameterRules::switchOn(value) ? 1 : 0;
    if (index == parameterIndex::preserveFormants)
        preserveFormants.store(on, relaxed);
    else if (index == parameterIndex::constantOn)
        constantMode.store(on, relaxed);
    else if (index == parameterIndex::lockWheels)
        lockWheels.store(on, relaxed);
    parameterChanged[index].store(1, std::memory_order_release);
}

float AudioEngine::readParameter(int index) const {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kStoredParameters))
        return 0.0f;
    return program.loadValue(index);
}

void AudioEngine::processBlock(const float* const* inputs, float* const* outputs, int inputCount, int outputCount,
                               int frames) {
    if (ready.load(relaxed) == 0)
        return;
    FloatModeGuard floatMode;
    inputCount = channelCount(inputs, inputCount);
    outputCount = channelCount(outputs, outputCount);

    if (!rebuildGuard.tryEnterProcessing()) {
        writeSilence(outputs, outputCount, frames);
        return;
    }

    // Taken and cleared in one step, like the changed flags.
    const bool all = reapplyAll.exchange(0, relaxed) != 0;
    applyChangedParameters(all);
    if (all)
        parkWheels();
    if (outputCount == 0)
        frames = 0; // no output buffer: nothing to run the frames for

    for (int t = 0; t < frames; ++t) {
        if (bank == nullptr || !bank->ready || !dryDelaysHeld) {
            for (int ch = 0; ch < outputCount; ++ch)
                outputs[ch][t] = 0.0f;
            continue;
        }

        float in[2] = {0.0f, 0.0f};
        const float peakBefore = inputPeak.load(relaxed);
        float peak = peakBefore;
        for (int ch = 0; ch < inputCount; ++ch) {
            in[ch] = inputs[ch][t];
            // A NaN or infinite sample from the host would stay in the shifter's
            // spectral state for good; it counts as silence instead.
            if (!std::isfinite(in[ch]))
                in[ch] = 0.0f;
            const float level = in[ch] < 0.0f ? -in[ch] : in[ch];
            if (level > peak)
                peak = level;
        }
        if (peak != peakBefore) // only raise it: the editor lowers it meanwhile
            inputPeak.store(peak, relaxed);
        if (inputCount == 1)
            in[1] = in[0];

        stepPitchWheel();
        stepFormantWheel();
        const bool singleVoice = constantMode.load(relaxed) != 0;
        advanceVoiceList(singleVoice);

        const float range = rangeSemitones.load(relaxed);
        const float origin = 24.0f - originKey;
        BankControl& control = bankControl;
        control.pitchSemitones = (pitchPosition.load(relaxed) - 0.5f) * range + origin;
        control.formantSemitones = (formantPosition.load(relaxed) - 0.5f) * range + origin;
        control.preserveFormants = preserveFormants.load(relaxed) != 0;
        control.singleVoice = singleVoice;
        handVoicesToBank(control);

        float wet[2] = {0.0f, 0.0f};
        bank->processFrame(control, in, wet, outputCount);

        // Both dry lines run whatever the outputs: a channel that rejoins
        // finds its own recent input there, not what it held when it left.
        for (int ch = 0; ch < 2; ++ch)
            dryDelay[ch].step(in[ch]);
        for (int ch = 0; ch < outputCount; ++ch)
            outputs[ch][t] = (1.0f - mix) * dryDelay[ch].output + mix * wet[ch];
    }

    rebuildGuard.leaveProcessing();
}
