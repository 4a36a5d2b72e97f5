#pragma once
// EffectVST: the host-facing VST 2.4 effect, a thin layer over PluginCore. It
// creates its editor (which creates and owns the AudioEngine), builds the core
// on that engine and forwards the host's parameter, program, chunk, MIDI and
// audio calls to the core. What only the VST format has stays here: the
// parameter names, labels and display texts, the pins, the capabilities and
// identity strings, the AEffect record's latency and the host notifications
// (ioChanged, updateDisplay, wantEvents), the editor and its picture.
//
// Identity: unique ID 'Sdrl', version 1, vendor "Tessaly", product "Sondrel",
// vendor version 264, an effect with 20 parameters, 1 program, 2 in / 2 out
// (mono accepted), latency = the shifter's transform size (2048 up to 48 kHz,
// 4096 up to 96 kHz, 8192 above).
//
// Threads: the constructor, resume/suspend, programs, chunks, names and pins
// run on the host's user-interface thread; processReplacing and
// processEvents on the audio thread; setParameter/getParameter on any. The
// core holds the engine's rebuild guard through program selection, chunk
// loading and resume (PluginCore.h).

#include <cstdint>

#include "engine/AudioEngine.h"
#include "plugin/core/PluginCore.h"
#include "vst/AudioEffectX.h"

class EffectEditor;

constexpr int32_t kSondrelUniqueId = vstFourCharCode('S', 'd', 'r', 'l');
constexpr int32_t kSondrelVersion = 1;
constexpr int32_t kSondrelVendorVersion = 264;
constexpr int32_t kSondrelChannels = 2;

class EffectVST : public AudioEffectX, private PluginCoreListener {
public:
    explicit EffectVST(VstHostCallback host);
    ~EffectVST() override;

    void suspend() override {}
    void resume() override;
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t frames) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;

    void setProgram(int32_t program) override;
    int32_t getProgram() override { return core.program(); }
    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;

    int32_t processEvents(VstEvents* events) override;

    bool getInputProperties(int32_t index, VstPinProperties* properties) override;
    bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override { return kSondrelVendorVersion; }
    int32_t canDo(const char* text) override;
    // The editor's picture on request (EditorSnapshot.h); 0 for anything else.
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
    VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }

    // Not owned: the editor owns the engine. Declared before the core, which
    // is built on it.
    AudioEngine* engine = nullptr;

private:
    // Creates the editor, which creates the engine; answers that engine.
    AudioEngine& createEditorAndEngine();
    // Every stored value reaches the editor, so that its control follows.
    void parameterStored(int32_t index, float value) override;

    PluginCore core;
};
