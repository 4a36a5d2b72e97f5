#pragma once
// The LV2 plug-in's ports and how a host presents them. Ports 0..19 are the
// 20 parameters, in parameter order, so a control port's index is its
// parameter index; names and defaults come from the plug-in's own parameter
// table, the ranges are the parameters' 0..1. After the latency come the
// display outputs: what the plug-in's own UI shows that only the running
// plug-in knows (where the wheels stand, the keys held, the input level, the
// parameters MIDI changes).
// They follow every other port, so the earlier indices never move.
//
// The symbols are what sessions and presets store: never rename one.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/AudioEngine.h"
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
    // Control outputs for the plug-in's UI (DisplayOutputs.h).
    pitchPosition, // where the wheels stand now, 0..1 as the wheel parameters
    formantPosition,
    pitchTarget,   // where they are heading (snapped)
    formantTarget,
    rangeSemitones, // the span the Range gives the wheels
    snapPitch,      // 1 while the wheel snaps to semitones
    snapFormant,
    inputPeak,      // the highest input level of the last 40 to 80 ms
    heldKeysFirst,  // bit k: key (part * kKeysPerHeldKeysPort + k) is held
    heldKeysLast = heldKeysFirst + 2,
    // Parameters the plug-in changes by itself, which the host's input ports
    // never hear of: MIDI pitch bend moves the pitch wheel, a note in constant
    // mode sets Key Const.
    pitchWheelNow,
    keyConstantNow,
    count,
};
constexpr uint32_t firstDisplay = pitchPosition;
} // namespace lv2Port

// A float carries a whole number up to 2^24 exactly: 17 keys a port, three
// ports for the 49 keys.
constexpr int kKeysPerHeldKeysPort = 17;
constexpr int kHeldKeysPorts = lv2Port::heldKeysLast - lv2Port::heldKeysFirst + 1;
static_assert(kKeysPerHeldKeysPort * kHeldKeysPorts >= kKeyCount, "every key has a bit");
static_assert(kKeysPerHeldKeysPort <= 24, "the bits stay exact in a float");

constexpr const char* kLv2PluginUri = "urn:tessaly:sondrel";
constexpr const char* kLv2ChunkKeyUri = "urn:tessaly:sondrel#chunk"; // state: the bank chunk
constexpr const char* kLv2BinaryName = "Sondrel.so";
constexpr const char* kLv2UiUri = "urn:tessaly:sondrel#ui";
constexpr const char* kLv2UiBinaryName = "Sondrel_ui.so";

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

// A display output: never on a generic UI, optional to connect.
struct DisplayPort {
    uint32_t index;
    const char* symbol;
    const char* name;
    const char* comment;
    float minimum, maximum;
    bool integer;
};

// The display outputs, in index order.
const std::vector<DisplayPort>& displayPorts();

// The MIDI note name in scientific pitch notation (60 is "C4").
std::string noteName(int note);
