#pragma once
// One loaded effect as the offline host drives it: the library and its
// instance, the host callback's answers, the parameter table by name, and
// the preset and bank files in and out. Everything runs on the calling
// thread; failures throw RenderError with a one-line message.

#include <memory>
#include <string>
#include <vector>

#include "tools/sondrel-render/PresetFile.h"
#include "vst/host/PluginLibrary.h"

struct ParameterInfo {
    int index = 0;
    std::string name;
    std::string label;
    float value = 0.0f;
};

class PluginSession {
public:
    // Loads the library and creates the effect (effOpen, sample rate, block
    // size). Throws RenderError(plugin).
    PluginSession(const std::string& libraryPath, double sampleRate, int blockSize);
    ~PluginSession(); // suspends if resumed, then closes the effect before unloading its library
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    PluginInstance& plugin() { return *instance_; }
    AEffect& effect() { return *instance_->effect(); }
    int32_t uniqueId() { return effect().uniqueID; }
    bool usesChunks() { return (effect().flags & effFlagsProgramChunks) != 0; }

    std::vector<ParameterInfo> parameters();
    std::string programName();
    void setProgramName(const std::string& name);

    // Index of a parameter given as "7" or by name (a unique exact match, else
    // a unique case-insensitive one). Throws RenderError(parameter).
    int resolveParameter(const std::string& key, bool byIndex, int index);

    // Throw RenderError(preset) for unreadable, corrupt or foreign files.
    void loadPreset(const std::string& path);
    void loadBank(const std::string& path);
    // Throw RenderError(output).
    void savePreset(const std::string& path);
    void saveBank(const std::string& path);

    // effMainsChanged(1) and effStartProcess; then initialDelay is read.
    void resume();
    void suspend();
    int latency() { return effect().initialDelay > 0 ? effect().initialDelay : 0; }

private:
    intptr_t answerHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    PresetFile readPreset(const std::string& path, PresetKind expected);
    void setChunk(const std::vector<uint8_t>& chunk, bool isPreset, const std::string& path);
    void applyParameterProgram(const PresetProgram& program, const std::string& path);
    PresetProgram currentParameterProgram();
    PresetFile fileHeader(PresetKind kind, PresetContent content);

    double sampleRate_;
    int blockSize_;
    bool resumed_ = false;
    std::unique_ptr<PluginLibrary> library_;   // declared first: destroyed last
    std::unique_ptr<PluginInstance> instance_;
};

std::string formatParameterList(const std::vector<ParameterInfo>& parameters, const std::string& programName);
