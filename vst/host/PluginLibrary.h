#pragma once
// A small VST 2.4 host side: loads a plug-in library by path, finds its entry
// point and creates effect instances with a host callback of the caller's
// choice. Used by the plug-in tests and the offline renderer.
//
// Threads: a PluginLibrary and its instances are used from the threads the
// caller chooses; the wrappers add no locking. Instances must be destroyed
// before their library. Loading allocates; the call wrappers do not.

#include <functional>
#include <memory>
#include <string>

#include "vst/VstAbi.h"

// The host's answer to one plug-in -> host call. The AEffect pointer is null
// for calls made inside the entry point before the record exists.
using HostCallbackHandler =
    std::function<intptr_t(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)>;

// Answers audioMasterVersion with 2400 and everything else with 0.
intptr_t defaultHostAnswer(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

class PluginInstance {
public:
    ~PluginInstance(); // sends effClose unless close() already did
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    AEffect* effect() const { return record; }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);
    void processReplacing(float** inputs, float** outputs, int32_t frames);
    void process(float** inputs, float** outputs, int32_t frames); // the deprecated accumulating entry
    // effClose; afterwards the record is dead and every wrapper does nothing.
    void close();

private:
    friend class PluginLibrary;
    PluginInstance(AEffect* record, HostCallbackHandler handler);
    static intptr_t VSTCALLBACK hostEntry(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                          void* ptr, float opt);

    AEffect* record = nullptr;
    HostCallbackHandler handler;
};

class PluginLibrary {
public:
    // Loads the library at path (UTF-8; on Windows a drive path such as
    // "Z:\\work\\Sondrel.dll"). On failure returns null and sets error to one of
    // "cannot load library ...", "no entry point ..." with the reason.
    static std::unique_ptr<PluginLibrary> open(const std::string& path, std::string& error);
    ~PluginLibrary(); // unloads the library
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Calls the entry point with a callback that forwards to handler. On failure
    // returns null and sets error ("the entry point returned no effect", "bad
    // magic ..."). A record with a bad magic is not closed: it cannot be trusted.
    std::unique_ptr<PluginInstance> instantiate(HostCallbackHandler handler, std::string& error);
    std::unique_ptr<PluginInstance> instantiate(std::string& error) { return instantiate(defaultHostAnswer, error); }

    // "VSTPluginMain" or "main": which name the entry was found under.
    const std::string& entryName() const { return entrySymbol; }

private:
    PluginLibrary() = default;
    void* module = nullptr;
    VstEntryFunction entry = nullptr;
    std::string entrySymbol;
};
