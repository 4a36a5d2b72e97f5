#pragma once
// FuzzedPlugin: a fresh instance of the built plug-in module for each fuzz
// input, driven exactly as a host drives it. The module (Sondrel.so of the
// same build tree) is loaded once per process; each instance comes from its
// VSTPluginMain with a host callback of our own, and every call goes through
// the AEffect record's dispatcher, setParameter, getParameter and
// processReplacing.
//
// Invariants checked on every call, each failure printed and then abort()ed
// so that libFuzzer keeps the input:
// - every output sample the plug-in must write is written, finite and at most
//   kOutputBound in magnitude (inputs stay within -1..1);
// - an accepted current-layout chunk reads back byte for byte.
// The largest output magnitude seen is printed when the process exits.

#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "vst/host/PluginLibrary.h"

// The output bound for inputs within -1..1. No exact bound follows from the
// input peak. Each voice's overlap-add has a gain of about 1 (1.04 for noise
// at unity ratio) but may gather a frame's energy into fewer samples; with
// "Preserve formants" on, the correction multiplies each bin by
// E(j*rho) / E(j) with the envelope E floored at 0.01, and rho = c^(P-F)
// spans 1/16..16, so a loud formant can be spread over a quiet band; up to
// eight voices add. Roughly 8 voices x an amplitude gain of 4 x a crest
// factor of a few: about 100. Measured worst: 15 in a ten-minute campaign of
// every target, 110 at 192 kHz in an hour-long soak (fuzz/README.md). The
// bound keeps a wide margin over both, so that a fuzz run never fails on a
// loud but sound setting, and still catches NaN, infinities and runaway
// feedback at once.
constexpr float kOutputBound = 1024.0f;

class FuzzedPlugin {
public:
    FuzzedPlugin();  // aborts when the module or its entry gives no effect
    ~FuzzedPlugin(); // effClose

    AEffect* effect() const { return instance->effect(); }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return instance->dispatch(opcode, index, value, ptr, opt);
    }
    void setParameter(int32_t index, float value) { instance->setParameter(index, value); }
    float getParameter(int32_t index) { return instance->getParameter(index); }

    // Suspend, set the sample rate, resume: what a host does on a rate change.
    void resumeAt(float sampleRate);

    // One processReplacing call whose block length, channel layout (stereo,
    // mono input, mono output, missing buffers) and input signal come from
    // the input. Checks the invariants above.
    void processBlock(FuzzInput& in);
    // Stereo blocks of a full-scale test signal.
    void processPlain(int frames, int blockSize);

    // The chunk the plug-in returns now, copied.
    std::vector<uint8_t> chunk(bool isPreset);
    // setChunk, and for an accepted 108-byte program or 112-byte bank the
    // check that getChunk returns the same bytes. Returns the plug-in's answer.
    intptr_t loadChunk(const std::vector<uint8_t>& bytes, int32_t byteSize, bool isPreset);
    // getChunk still returns `loaded` (nothing but a load may change it).
    void expectChunk(const std::vector<uint8_t>& loaded, bool isPreset);

private:
    std::unique_ptr<PluginInstance> instance;
    uint32_t noise = 1; // the test signal's generator state
};

// Prints a message and aborts: libFuzzer reports the crash and saves the input.
[[noreturn]] void fuzzFailure(const char* what, double value = 0.0);
