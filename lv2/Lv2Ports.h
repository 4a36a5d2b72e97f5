#pragma once
// The LV2 plug-in's ports and how a host presents them. Ports 0..19 are the
// 20 parameters, in parameter order, so a control port's index is its
// parameter index; names and defaults come from the plug-in's own parameter
// table, the ranges are the parameters' 0..1.
//
// The symbols are what sessions and presets store: never rename one.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/EffectProgram.h"

namespace lv2Port {
enum : uint32_t {
    firstParameter = 0, // ports 0..19: the parameters
    inLeft = kParameterCount,
    inRight,
    outLeft,
    outRight,
    midiIn,  // atom sequence of MIDI events
    latency, // control output: the latency in samples
    count,
};
} // namespace lv2Port

constexpr const char* kLv2PluginUri = "urn:tessaly:sondrel";
constexpr const char* kLv2ChunkKeyUri = "urn:tessaly:sondrel#chunk"; // state: the bank chunk
constexpr const char* kLv2BinaryName = "Sondrel.so";

// How a host draws a control port.
enum class PortStyle : uint8_t {
    continuous,  // a slider over 0..1
    toggle,      // on/off; the plug-in reads any value but 0 as on
    enumeration, // only the scale points
    hidden,      // kept for the parameter order, not shown
};

struct ScalePoint {
    float value;
    std::string label;
};

struct ParameterPort {
    int32_t index;     // parameter index = port index
    const char* symbol;
    std::string name;  // the parameter's name
    float defaultValue;
    PortStyle style;
    const char* comment;
    bool coefficientUnit; // the value is a share (0..1), shown as a coefficient
    std::vector<ScalePoint> scalePoints;
};

// The 20 parameter ports, in index order.
const std::vector<ParameterPort>& parameterPorts();

// The MIDI note name in scientific pitch notation (60 is "C4").
std::string noteName(int note);
