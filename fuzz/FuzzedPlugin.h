#pragma once
// FuzzedPlugin: the built plug-in module driven exactly as a host drives it.
// The module (Sondrel.so of the same build tree) is loaded once per process
// and one instance serves every input: forInput() returns it to the host's
// starting point through the host's own calls (every parameter and the
// program name set back to their defaults, the block size, and suspend, the
// default sample rate and resume when an input set a rate), so whatever those
// calls do not reset (wheel motion, the voice list, the bank word, the
// shifter's history) is carried from input to input and is part of what is
// fuzzed. A new instance per input costs two bank
// builds of eight voices each; SONDREL_FUZZ_FRESH=1 in the environment gives
// each input a new instance again, to replay a crash on its own.
//
// Every call goes through the AEffect record's dispatcher, setParameter,
// getParameter and processReplacing.
//
// Invariants checked on every call, each failure printed and then abort()ed
// so that libFuzzer keeps the input:
// - every output sample the plug-in must write is written, finite and at most
//   kOutputBound in magnitude (inputs stay within -1..1);
// - an accepted current-layout chunk reads back byte for byte;
// - getParameter returns the bits last set (a model of the 19 stored values
//   is kept here; see expectStoredValues), and the program chunk holds them;
// - every parameter's display and label fit the host's 8 characters and zero.
// The largest output magnitude seen is printed when the process exits.

#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "vst/host/PluginLibrary.h"

// The output bound for inputs within -1..1. No exact bound follows from the
// input peak. Each voice's overlap-add has a gain of about 1 (1.04 for noise
// at unity ratio) but may gather a frame's energy into fewer samples; with
// "Preserve formants" on, the correction's gain is bounded so that one voice
// stays within about +12 dB (a factor of 4) of its input's peak, and up to
// eight voices add: at most about 32 for full-scale input. Measured worst:
// 27 in a 40-minute campaign of every target, 2.3 in the soak with eight
// held notes (fuzz/README.md, bench/RESULTS.md). The bound keeps
// a wide margin, so that a fuzz run never fails on a loud but sound setting,
// and still catches NaN, infinities and runaway feedback at once.
constexpr float kOutputBound = 1024.0f;

// Blocks of the fuzzed length are at most this long, and an input's fuzzed
// blocks together at most kFramesPerInput frames (later blocks get 0..16
// frames): the rules apply at block start and the wheels move per frame,
// while the shifter's transform steps, a few per 256 frames and voice, cost
// most of the time and reach all their paths in a few steps.
constexpr int kMaxFuzzedBlock = 384;
constexpr int kFramesPerInput = 384;
constexpr uint32_t kRebuildEvery = 32;
constexpr int kRebuildsPerInput = 2;

class FuzzedPlugin {
public:
    // The process's instance, back at the host's starting point, for the
    // input `data`. A bank rebuild (program selection, an accepted chunk, a
    // new sample rate) costs more than a hundred inputs without one, so only
    // one input in kRebuildEvery may ask for any, chosen by a hash of the
    // input (the same input always gets the same answer); see mayRebuild().
    static FuzzedPlugin& forInput(const uint8_t* data, size_t size);
    // Whether the input may still rebuild the bank (at most twice); counts one.
    bool mayRebuild();

    FuzzedPlugin();  // aborts when the module or its entry gives no effect
    ~FuzzedPlugin(); // effClose

    AEffect* effect() const { return instance->effect(); }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    // setParameter, remembered in the model of stored values.
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index) { return instance->getParameter(index); }

    // Suspend, set the sample rate, resume: what a host does on a rate change.
    void resumeAt(float sampleRate);

    // One processReplacing call whose block length (up to kMaxFuzzedBlock,
    // within the input's kFramesPerInput),
    // channel layout (stereo, mono input, mono output, missing buffers) and
    // input signal come from the input. Checks the invariants above.
    void processBlock(FuzzInput& in);
    // Stereo blocks of a full-scale test signal.
    void processPlain(int frames, int blockSize);

    // The chunk the plug-in returns now, copied.
    std::vector<uint8_t> chunk(bool isPreset);
    // setChunk, and for an accepted 108-byte program or 112-byte bank the
    // check that getChunk returns the same bytes. Returns the plug-in's answer.
    // An accepted chunk replaces the model of stored values with what the
    // plug-in reads back.
    intptr_t loadChunk(const std::vector<uint8_t>& bytes, int32_t byteSize, bool isPreset);
    // getChunk still returns `loaded` (nothing but a load may change it).
    void expectChunk(const std::vector<uint8_t>& loaded, bool isPreset);

    // getParameter gives the modelled bits for 0..18 and 0.0 for 19, and the
    // program chunk holds the same values.
    void expectStoredValues();
    // The model after something the plug-in itself may change (MIDI: pitch
    // bend moves parameter 0, a note in constant mode sets parameter 9).
    void forgetStoredValue(int32_t index) { modelKnown[index] = false; }
    // Display and label of `index` fit 8 characters and the zero.
    void expectTextsFit(int32_t index);

private:
    void startInput(); // the host's calls back to the starting point

    std::unique_ptr<PluginInstance> instance;
    uint32_t noise = 1; // the test signal's generator state
    int framesLeft = kFramesPerInput;
    int rebuildsLeft = kRebuildsPerInput;
    bool rateTouched = false; // a sample rate was set since the last input began
    float model[19] = {};
    bool modelKnown[19] = {};
};


// Prints a message and aborts: libFuzzer reports the crash and saves the input.
[[noreturn]] void fuzzFailure(const char* what, double value = 0.0);
