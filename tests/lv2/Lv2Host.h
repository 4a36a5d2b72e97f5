#pragma once
// A small LV2 host for the tests, on Debian's lilv: it finds the installed
// Sondrel.lv2 through LV2_PATH (as any LV2 host does), creates instances with
// a URID map, owns their port buffers and reaches the state extension.

#include <lilv/lilv.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lv2/Lv2Ports.h"

// URIs to small integers, as a host's map does. Not thread-safe.
class UridMap {
public:
    UridMap();
    LV2_URID map(const std::string& uri);
    const LV2_Feature* feature() const { return &mapFeature; }

private:
    static LV2_URID mapEntry(LV2_URID_Map_Handle handle, const char* uri);
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map lv2Map{};
    LV2_Feature mapFeature{};
};

// The lilv world with every bundle on LV2_PATH, once per test program.
struct Lv2World {
    LilvWorld* world = nullptr;
    const LilvPlugin* sondrel = nullptr; // null when the bundle was not found
};
Lv2World& lv2World();

// The plug-in's state as a host saves it: one property per key.
struct SavedProperty {
    uint32_t key;
    uint32_t type;
    uint32_t flags;
    std::vector<uint8_t> value;
};

class Lv2Instance {
public:
    // withMap false leaves the URID map out of the features (as lv2apply does).
    explicit Lv2Instance(double sampleRate, bool withMap = true);
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    bool created() const { return instance != nullptr; }
    float& control(int index) { return controls[index]; }
    float latency() const { return latencyValue; }
    // A display output (lv2Port::firstDisplay ..), as the last run wrote it.
    float display(uint32_t port) const { return displayValues[port - lv2Port::firstDisplay]; }

    void activate();
    // One run of frames frames: input from in (left, right), output appended to
    // outLeft/outRight; midi messages are sent at frame 0 of this run.
    void run(const float* inLeft, const float* inRight, int frames, std::vector<float>& outLeft,
             std::vector<float>& outRight, const std::vector<std::vector<uint8_t>>& midi = {});
    // run in three steps, so that a test can watch the plug-in's part alone:
    // stage copies the input and builds the MIDI sequence, runStaged runs the
    // plug-in, collect appends the output.
    void stage(const float* inLeft, const float* inRight, int frames, const std::vector<std::vector<uint8_t>>& midi);
    void runStaged(int frames);
    void collect(std::vector<float>& outLeft, std::vector<float>& outRight);

    // Through the plug-in's state interface.
    LV2_State_Status save(std::vector<SavedProperty>& saved);
    LV2_State_Status restore(const std::vector<SavedProperty>& properties);

    UridMap urids;

private:
    LilvInstance* instance = nullptr;
    float controls[kParameterCount] = {};
    float latencyValue = -1.0f;
    float displayValues[lv2Port::count - lv2Port::firstDisplay] = {};
    LV2_URID sequenceType = 0, midiEventType = 0;
    std::vector<uint64_t> midiBuffer; // 8-byte aligned atom sequence
    std::vector<float> inBuffers[2], outBuffers[2];
};
