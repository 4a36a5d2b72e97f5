#pragma once
// PluginCore: what every plug-in format does between its host and the
// AudioEngine: parameter stores, program selection, the state chunks, MIDI
// input and the channel counting of a block. The VST 2.4 effect (EffectVST)
// and the LV2 plug-in are thin layers over it that add only what their format
// has: names and texts, pins, the latency report, host notifications, ports.
//
// Threads: start, resume, programs and chunks run on the host's
// user-interface (or main) thread and hold the engine's rebuild guard while
// they rebuild, so a block running at the same time is silent rather than
// seeing a half-built bank or a half-copied program. process and the MIDI
// calls run on the audio thread and never wait on that guard, never allocate
// and never lock. setParameter/getParameter may run on any thread.

#include <cstdint>

#include "engine/AudioEngine.h"
#include "plugin/MidiInput.h"
#include "plugin/PendingMidi.h"
#include "plugin/ProgramChunks.h"

constexpr int32_t kProgramCount = 1; // the plug-in has exactly one program

// What the core tells the format layer. Both calls are optional reactions of
// the layer; neither may block.
class PluginCoreListener {
public:
    // Every stored parameter, whatever its source (host, chunk, MIDI pitch
    // bend), so that an editor's control follows. Any thread.
    virtual void parameterStored(int32_t index, float value) = 0;

protected:
    ~PluginCoreListener() = default;
};

class PluginCore {
public:
    // The engine is not owned and must outlive the core. listener may be null.
    PluginCore(AudioEngine& engine, PluginCoreListener* listener);
    PluginCore(const PluginCore&) = delete;
    PluginCore& operator=(const PluginCore&) = delete;

    // The host's sample rate for the next set-up. A rate of 0 (scanners), a
    // negative rate or NaN would reach the shifter's set-up as a division by
    // zero or an unbounded table size: the last usable rate is kept instead.
    // Answers whether the rate was taken.
    bool setSampleRate(float rate);
    float sampleRate() const { return rate; }

    // UI thread. Prepares the engine at the sample rate and selects program 0.
    void start();

    // UI thread. Rebuilds at a changed sample rate (answering true), then
    // resets the voices and held keys in every case.
    bool resume();

    // The latency in samples: the shifter's transform size.
    int32_t latency() const;

    // Audio thread. inputs[1] equal to inputs[0] or null means mono input,
    // likewise for outputs; a null first input writes silence, a null first
    // output does nothing.
    void process(const float* const* inputs, float* const* outputs, int32_t frames);

    // Index 0..19; anything else is ignored (and reads back as 0).
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index) const;

    // UI thread. Only program 0 exists; other indices are ignored.
    // Answers whether the program was selected.
    bool setProgram(int32_t program);
    int32_t program() const { return currentProgram; }
    // Names are at most 27 characters and a terminating zero.
    void setProgramName(const char* name);
    void getProgramName(char* name) const;

    // UI thread. The program chunk (isPreset, 108 bytes) or the bank chunk
    // (112 bytes: the engine's reserved word and the program), as a snapshot
    // taken at the call and kept until the next call: the host copies it
    // after the call returns, while the audio thread may go on storing
    // values (MIDI notes, pitch bend).
    int32_t getChunk(void** data, bool isPreset);
    // Any thread. A copy of the bank chunk, value by value, so that a block
    // storing a parameter meanwhile cannot tear a value.
    void copyBankChunk(uint8_t* bytes) const;
    // UI thread. Loads a chunk of a size the layouts accept, then selects the
    // current program; answers 1, or 0 (changing nothing) for any other size.
    int32_t setChunk(const void* data, int32_t byteSize, bool isPreset);

    // Audio thread. One list of MIDI messages from the host, before the block
    // that follows it: beginMidi, midiMessage for each, endMidi. Messages that
    // meet a rebuild in progress wait for the next block.
    void beginMidi();
    void midiMessage(const uint8_t data[3]);
    void endMidi();

    // Audio thread. The next block applies every parameter and then stands
    // both wheels still on their targets, as a program selection does.
    void parkWheelsAtNextBlock();

    AudioEngine& engine;

private:
    // Steps of a program selection; the caller holds the rebuild guard.
    void selectProgram(int32_t program);
    void applyMidi(const MidiCommand& command);
    void applyPendingMidi();

    PluginCoreListener* listener;
    float rate = 44100.0f;
    int32_t currentProgram = 0;
    bool midiEntered = false; // audio thread only

    // MIDI that met a rebuild in progress waits here for the next block;
    // a full queue never loses a note-off. Audio thread only.
    PendingMidi pendingMidi;

    // What the last getChunk handed out: the bank chunk, whose program chunk
    // starts after the reserved word. User-interface thread only.
    alignas(4) uint8_t chunkSnapshot[kBankChunkSize] = {};
};
