#pragma once
// AudioEffect: the plug-in side of the VST 2.4 interface. It owns the AEffect
// record handed to the host, turns the host's calls into virtual operations
// and offers the host calls a plug-in makes.
//
// Contract
// - The record is complete when the constructor returns; `object` points back
//   at this instance. effClose deletes the instance (and with it the editor).
// - Every function placed in the record checks the record and catches every
//   C++ exception, so nothing unwinds into the host. Unknown opcodes answer 0
//   and never touch ptr; null pointers from the host are ignored.
// - Threads: the dispatcher runs on the host's user-interface thread, except
//   effProcessEvents (audio thread); processReplacing runs on the audio
//   thread; setParameter/getParameter on any thread. The base adds no locks.
// - The deprecated accumulating `process` is a function of its own that adds
//   nothing: hosts treat process == processReplacing as a broken plug-in.

#include <cstdint>

#include "vst/VstAbi.h"

class AEffEditor;

class AudioEffect {
public:
    // Base defaults: sample rate 44100 Hz, block size 1024 frames.
    AudioEffect(VstHostCallback host, int32_t programCount, int32_t parameterCount);
    virtual ~AudioEffect(); // deletes the editor
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &record; }

    // The host's opcodes as operations. Override what the plug-in supports.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t frames) { blockSize = frames; }

    virtual void setProgram(int32_t program) { currentProgram = program; }
    virtual int32_t getProgram() { return currentProgram; }
    virtual void setProgramName(const char* name) { (void)name; }
    virtual void getProgramName(char* name) { name[0] = '\0'; }

    virtual void setParameter(int32_t index, float value) { (void)index, (void)value; }
    virtual float getParameter(int32_t index) { return (void)index, 0.0f; }
    // Text buffers: the host's, at least kVstMaxParamStrLen bytes.
    virtual void getParameterLabel(int32_t index, char* label) { (void)index, label[0] = '\0'; }
    virtual void getParameterDisplay(int32_t index, char* text) { (void)index, text[0] = '\0'; }
    virtual void getParameterName(int32_t index, char* text) { (void)index, text[0] = '\0'; }

    // Chunks: *data receives plug-in-owned bytes valid until the next call;
    // the result is their size. isPreset: true for one program, false for a bank.
    virtual int32_t getChunk(void** data, bool isPreset) { return (void)data, (void)isPreset, 0; }
    virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset) {
        return (void)data, (void)byteSize, (void)isPreset, 0;
    }

    // Audio thread. Channel arrays as the host passes them.
    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) = 0;

    // Host calls made by the plug-in.
    void setEditor(AEffEditor* e) { editor = e; } // takes ownership
    AEffEditor* getEditor() const { return editor; }
    void setUniqueID(int32_t id) { record.uniqueID = id; }
    void setNumInputs(int32_t n) { record.numInputs = n; }
    void setNumOutputs(int32_t n) { record.numOutputs = n; }
    void setInitialDelay(int32_t frames) { record.initialDelay = frames; }
    void setVersion(int32_t v) { record.version = v; }
    void setFlag(int32_t flag, bool on) { record.flags = on ? (record.flags | flag) : (record.flags & ~flag); }
    float getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }
    VstHostCallback getHostCallback() const { return hostCallback; }
    // audioMasterVersion; 0 when there is no host.
    intptr_t getMasterVersion();
    // audioMasterAutomate after setParameter: for changes made in the editor.
    virtual void setParameterAutomated(int32_t index, float value);
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

protected:
    AEffect record{};
    VstHostCallback hostCallback = nullptr;
    AEffEditor* editor = nullptr; // owned
    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    int32_t programCount = 0;
    int32_t parameterCount = 0;
    int32_t currentProgram = 0;
    bool isOpened = false;

private:
    static AudioEffect* instanceOf(AEffect* e);
    static intptr_t VSTCALLBACK dispatchEntry(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                              float opt);
    static void VSTCALLBACK processEntry(AEffect* e, float** inputs, float** outputs, int32_t frames);
    static void VSTCALLBACK processReplacingEntry(AEffect* e, float** inputs, float** outputs, int32_t frames);
    static void VSTCALLBACK setParameterEntry(AEffect* e, int32_t index, float value);
    static float VSTCALLBACK getParameterEntry(AEffect* e, int32_t index);
};
