#pragma once
// Loads the built plug-in module (Sondrel.so, Sondrel.dll or Sondrel64.dll of
// the same build tree) through its real entry point, with a host callback that
// records every call the plug-in makes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vst/host/PluginLibrary.h"

// The module, loaded once per test executable.
PluginLibrary& builtPlugin();

struct HostCall {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
    int32_t initialDelay; // the record's latency when the call came; -1 without a record
};

// Answers like a plain host (version 2400, 1 to updateDisplay/ioChanged) and
// records the plug-in's calls. Thread-safe.
class RecordingHost {
public:
    intptr_t answer(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    std::vector<HostCall> calls() const;
    std::vector<int32_t> opcodes() const;
    void clear();
    int count(int32_t opcode) const;
    intptr_t versionAnswer = kVstVersion;

private:
    mutable std::mutex mutex;
    std::vector<HostCall> recorded;
};

// One instance of the built plug-in with its own recording host.
struct PluginUnderTest {
    RecordingHost host;
    std::unique_ptr<PluginInstance> instance;

    PluginUnderTest(); // fails the current test if the entry gives no effect
    AEffect* effect() const { return instance->effect(); }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return instance->dispatch(opcode, index, value, ptr, opt);
    }
    std::string text(int32_t opcode, int32_t index = 0); // a string opcode into a zeroed 256-byte buffer
    void resumeAt(float sampleRate);                     // suspend, set the rate, resume
    // Runs `frames` frames of stereo processing in blocks of blockSize.
    void process(int frames, int blockSize = 512, float inputLevel = 0.0f);
    // Sends raw three-byte MIDI messages as one event list.
    intptr_t sendMidi(const std::vector<std::vector<uint8_t>>& messages);
};
