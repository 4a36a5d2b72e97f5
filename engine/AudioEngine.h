#pragma once
// AudioEngine: everything the audio side needs, in one record.
//
// Contract
// - Threads: processBlock (and noteOn/noteOff from processEvents) run on the
//   host's audio thread. storeParameter/readParameter may run on any thread.
//   prepare and resetVoices run on the host's user-interface thread; they are
//   kept apart from processBlock by `rebuildGuard`, in which the audio thread
//   never waits: a block that meets a rebuild in progress writes silence.
//   The editor's idle reads the published wheel fields, settle counts,
//   inputPeak and keyHeld, lowers inputPeak and clears keysChanged.
// - Allocation: the constructor creates the (not yet ready) shifter bank and
//   prepare rebuilds it; processBlock never allocates, locks or blocks.
// - While the bank is missing or not ready, or the dry delay lines could not
//   be allocated, every output frame is 0.0.
// - Per instance: every engine keeps its own sample rate (`sampleRate`, set by
//   prepare) and derives its bank and its wheel steps from it; nothing is
//   shared between engines in one process.
// - The bank sees only what the engine hands it with each frame
//   (`bankControl`); the engine owns the dry delay lines.
// - Latency: the wet and the dry signal both leave bank->fftSize samples
//   after they entered (2048 up to 48 kHz, 4096 up to 96 kHz, 8192 above).
// - Floating point: processBlock (and the parameter rules in prepare) run with
//   flush-to-zero and denormals-are-zero set and the x87 unit at 64-bit
//   precision, and restore the caller's control words (FloatModeGuard), so
//   the wheels move identically in every host and build.
// - Any float a host or a preset stores is safe: NaN keeps the quantity it
//   would have set, other out-of-range values are clamped to the rule's range
//   (ParameterRules.h), so no wheel, mix or setting becomes NaN or infinite.
//
// Fields shared between threads are relaxed atomics (single 32-bit stores, or
// 64-bit for the settle counts); the program values go through
// EffectProgram::loadValue/storeValue so the chunk image stays plain bytes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "EffectProgram.h"
#include "MidiVoice.h"
#include "RebuildGuard.h"
#include "shifter/DelayLine.h"
#include "shifter/ShifterBank.h"

constexpr int kKeyCount = 49;         // on-screen keys 0..48 = MIDI notes 36..84
constexpr int kLowestKeyNote = 36;    // MIDI note of key 0
constexpr int kCentreKey = 24;        // key of MIDI note 60
constexpr double kSettledSamples = 4000.0; // the editor redraws a wheel below this count

struct AudioEngine {
    // ---- The chunk image: the host reads and writes it as the bank chunk. ----
    int32_t reservedWord = 0; // travels as the first word of the bank chunk
    EffectProgram program;    // must follow reservedWord directly; values through loadValue/storeValue

    // ---- Shared with the host's and the editor's threads (relaxed atomics). ----
    // Written by storeParameter on any thread, consumed at block start.
    std::atomic<uint8_t> parameterChanged[kParameterCount] = {};
    std::atomic<int32_t> reapplyAll{0}; // set by the editor: apply everything and park at the next block
    std::atomic<uint8_t> preserveFormants{0};
    std::atomic<uint8_t> constantMode{1};
    std::atomic<uint8_t> lockWheels{0};
    // Written by the audio thread, read by the editor and its controls.
    std::atomic<float> pitchPosition{0.5f};
    std::atomic<float> formantPosition{0.5f};
    std::atomic<float> pitchTarget{0.5f};
    std::atomic<float> formantTarget{0.5f};
    std::atomic<double> pitchSettleCount{0.0};
    std::atomic<double> formantSettleCount{0.0};
    std::atomic<float> rangeSemitones{24.0f};
    std::atomic<int32_t> snapPitch{1};
    std::atomic<int32_t> snapFormant{1};
    std::atomic<uint8_t> midiWheel{1};
    // Raised by the audio thread, lowered or cleared by the editor's idle.
    std::atomic<float> inputPeak{0.0f};
    std::atomic<int32_t> keyHeld[kKeyCount] = {};
    std::atomic<uint8_t> keysChanged{1};
    std::atomic<uint8_t> ready{0};

    // ---- Set-up (user-interface thread, inside rebuildGuard); the audio thread reads. ----
    int32_t currentProgram = 0;
    float sampleRate = 44100.0f; // the rate of the last prepare
    ShifterBank* bank = nullptr; // owned
    DelayLine dryDelay[2];       // the dry path, delayed by the bank's latency; rebuilt by prepare
    bool dryDelaysHeld = false;  // false when prepare could not allocate them: silent
    RebuildGuard rebuildGuard;   // keeps prepare/resetVoices apart from processBlock

    // ---- Audio thread only (and prepare, which runs while no block does). ----
    float semitoneStep = 1.0f / 24.0f;
    float pitchGlide = 0.0f;
    float formantGlide = 0.0f;
    float pitchGlideStep = 0.0f;
    float formantGlideStep = 0.0f;
    double pitchVelocity = 0.0;
    double formantVelocity = 0.0;
    double pitchAcceleration = 0.0;
    double pitchDamping = 0.0;
    double formantAcceleration = 0.0;
    double formantDamping = 0.0;
    float originKey = 0.0f;
    int32_t constantSemitones = 0;
    float mix = 1.0f;
    MidiVoice voices[kMaxVoices] = {}; // from processEvents, which runs on the audio thread
    int32_t voiceCount = 0;
    BankControl bankControl; // what the bank is told with each frame

    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // UI thread. Makes sampleRate this engine's rate, rebuilds the bank for it
    // when it differs from the rate the bank is built for (a program load at
    // the same rate allocates nothing and the dry delay lines run on) and
    // applies every parameter.
    void prepare(int32_t programIndex, float sampleRate);

    // Audio thread. inputCount and outputCount are 1 or 2.
    void processBlock(const float* const* inputs, float* const* outputs, int inputCount, int outputCount,
                      int frames);

    // UI thread. Resets every shifter voice and clears the held-key flags.
    void resetVoices();

    // Any thread. Index 0..19; anything else is ignored.
    void storeParameter(int index, float value);
    float readParameter(int index) const;

    // Wheel dynamics: applied at block start and by prepare. Every changed
    // parameter (every one with `all`) is applied; the no-argument form
    // takes `all` from reapplyAll without clearing it.
    void applyChangedParameters();
    void applyChangedParameters(bool all);
    void applyParameter(int index);
    void parkWheels();
    void stepPitchWheel();   // one sample
    void stepFormantWheel(); // one sample

    // One sample of the voice list's fades; singleVoice is the constant mode
    // as this frame reads it.
    void advanceVoiceList();
    void advanceVoiceList(bool singleVoice);
    // The voice list's share of this frame's bank control; a pending restart
    // is handed over once and cleared.
    void handVoicesToBank(BankControl& control);

    // MIDI (audio thread, from processEvents). note is a MIDI note number
    // 0..127; other values are ignored.
    void noteOn(int note);
    void noteOff(int note);
};

static_assert(std::is_standard_layout_v<AudioEngine>, "offsetof below needs a standard-layout record");
static_assert(offsetof(AudioEngine, reservedWord) == 0, "the bank chunk starts with reservedWord");
static_assert(offsetof(AudioEngine, program) == sizeof(int32_t), "the program follows reservedWord directly");
static_assert(std::atomic<float>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free &&
                  std::atomic<uint8_t>::is_always_lock_free && std::atomic<double>::is_always_lock_free,
              "fields shared with the editor are single lock-free stores");
