#pragma once
// AudioEffectX: the VST 2.x additions to AudioEffect: events, pins,
// capabilities, identity strings, categories, program brackets and the
// editor's key and knob-mode opcodes. Same threading and safety contract as
// AudioEffect; every buffer pointer from the host is checked for null.

#include <cstdint>

#include "vst/AudioEffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(VstHostCallback host, int32_t programCount, int32_t parameterCount);

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

    // Audio thread, before the block's processReplacing. The list and its
    // events belong to the host and die after the call. Answer 1 if handled.
    virtual int32_t processEvents(VstEvents* events) { return (void)events, 0; }

    virtual bool canParameterBeAutomated(int32_t index) { return index >= 0 && index < parameterCount; }
    virtual bool string2parameter(int32_t index, char* text) { return (void)index, (void)text, false; }
    // text: at least kVstMaxProgNameLen bytes. category is -1 for "any".
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text) {
        return (void)category, (void)index, (void)text, false;
    }
    virtual bool getInputProperties(int32_t index, VstPinProperties* properties) {
        return (void)index, (void)properties, false;
    }
    virtual bool getOutputProperties(int32_t index, VstPinProperties* properties) {
        return (void)index, (void)properties, false;
    }
    virtual bool getParameterProperties(int32_t index, VstParameterProperties* properties) {
        return (void)index, (void)properties, false;
    }
    virtual VstPlugCategory getPlugCategory() { return kPlugCategUnknown; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
        return (void)input, (void)output, false;
    }
    virtual bool setBypass(bool on) { return (void)on, false; }
    // Buffers: kVstMaxEffectNameLen, kVstMaxVendorStrLen, kVstMaxProductStrLen bytes.
    virtual bool getEffectName(char* name) { return (void)name, false; }
    virtual bool getVendorString(char* text) { return (void)text, false; }
    virtual bool getProductString(char* text) { return (void)text, false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) {
        return (void)index, (void)value, (void)ptr, (void)opt, 0;
    }
    // 1 = yes, -1 = no, 0 = don't know.
    virtual int32_t canDo(const char* text) { return (void)text, 0; }
    virtual int32_t getTailSize() { return 0; }
    virtual int32_t getVstVersion() { return kVstVersion; }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    virtual int32_t startProcess() { return 0; }
    virtual int32_t stopProcess() { return 0; }
    virtual bool setProcessPrecision(int32_t precision) { return precision == kVstProcessPrecision32; }
    virtual int32_t getNumMidiInputChannels() { return 0; }
    virtual int32_t getNumMidiOutputChannels() { return 0; }

    // Host calls.
    bool ioChanged();          // audioMasterIOChanged
    bool updateDisplay();      // audioMasterUpdateDisplay; user-interface thread only
    void wantEvents(int32_t filter = 1); // audioMasterWantMidi
    bool beginEdit(int32_t index); // audioMasterBeginEdit
    bool endEdit(int32_t index);   // audioMasterEndEdit
    bool sizeWindow(int32_t width, int32_t height); // audioMasterSizeWindow
    bool canHostDo(const char* text); // audioMasterCanDo
};
