// The MIDI voice list: note-on and note-off, and the per-sample fades.

#include "AudioEngine.h"
#include "ParameterIndex.h"

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

constexpr float kFadeRate = 0.01f;          // gain change per sample: fades take 100 samples
constexpr int kFadeInDelay = 512;           // extra samples of silence after the latency
constexpr float kKeyConstPerKey = 0.0078125f; // Key Const value per key (1/128)

bool onKeyboard(int key) { return key >= 0 && key < kKeyCount; }

// MIDI note numbers are 7-bit; anything else is not a note.
bool isMidiNote(int note) { return note >= 0 && note <= 127; }

} // namespace

void AudioEngine::noteOn(int note) {
    if (!isMidiNote(note))
        return;
    const int key = note - kLowestKeyNote;
    int entry = 0;
    if (constantMode.load(relaxed) != 0) {
        voiceCount = 0;
        const int previousKey = voices[0].key;
        if (onKeyboard(previousKey)) {
            keyHeld[previousKey].store(0, relaxed);
            keysChanged.store(1, relaxed);
        }
        storeParameter(parameterIndex::keyConstant, static_cast<float>(key) * kKeyConstPerKey);
    } else {
        if (voiceCount >= kMaxVoices)
            return;
        entry = voiceCount;
        voiceCount = entry + 1;
    }

    MidiVoice& voice = voices[entry];
    voice.restartPending = 1;
    voice.key = key;
    voice.semitoneOffset = static_cast<float>(key - kCentreKey);
    voice.gain = static_cast<float>(bank->fftSize + kFadeInDelay) * -kFadeRate;
    voice.gainRate = kFadeRate;

    if (onKeyboard(key)) {
        keyHeld[key].store(1, relaxed);
        keysChanged.store(1, relaxed);
    }
}

void AudioEngine::noteOff(int note) {
    if (!isMidiNote(note))
        return;
    const int key = note - kLowestKeyNote;
    for (int j = 0; j < voiceCount; ++j) {
        if (voices[j].key != key)
            continue;
        voices[j].gainRate = -kFadeRate;
        if (onKeyboard(key)) {
            keyHeld[key].store(0, relaxed);
            keysChanged.store(1, relaxed);
        }
    }
}

void AudioEngine::advanceVoiceList() { advanceVoiceList(constantMode.load(relaxed) != 0); }

void AudioEngine::advanceVoiceList(bool singleVoice) {
    if (singleVoice) {
        voices[0].semitoneOffset = 0.0f;
        return;
    }
    // A finished voice leaves once its gain is this far below silence: about
    // N/100 samples after it went quiet.
    const double leaveBelow = -static_cast<double>(bank->fftSize) * 0.0001;
    for (int j = 0; j < voiceCount; ++j) {
        MidiVoice& voice = voices[j];
        if (voice.gainRate < 0.0f) {
            voice.gain += voice.gainRate;
            if (voice.gain < leaveBelow) {
                voiceCount -= 1;
                if (j != voiceCount) {
                    voices[j] = voices[voiceCount];
                    // The moved entry keeps its own shifter voice: the one
                    // left behind still holds the finished note's output for
                    // the next N samples.
                    bank->retireVoice(j, voiceCount);
                }
            }
        } else if (voice.gainRate > 0.0f) {
            voice.gain += voice.gainRate;
            if (voice.gain >= 1.0f) {
                voice.gain = 1.0f;
                voice.gainRate = 0.0f;
            }
            voice.semitoneOffset = static_cast<float>(voice.key - kCentreKey);
        }
    }
}

void AudioEngine::handVoicesToBank(BankControl& control) {
    if (control.singleVoice) {
        control.voices[0].semitoneOffset = voices[0].semitoneOffset;
        return;
    }
    const int count = voiceCount < kBankVoices ? voiceCount : kBankVoices;
    control.voiceCount = count;
    for (int v = 0; v < count; ++v) {
        MidiVoice& entry = voices[v];
        BankVoiceControl& share = control.voices[v];
        share.semitoneOffset = entry.semitoneOffset;
        share.gain = entry.gain;
        share.restart = entry.restartPending != 0;
        entry.restartPending = 0;
    }
}
