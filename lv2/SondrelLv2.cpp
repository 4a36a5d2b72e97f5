// The LV2 plug-in: the host's ports and the state extension, over the same
// PluginCore and AudioEngine as the VST 2.4 effect.
//
// Threads: instantiate, activate, the state calls and cleanup run on the
// host's main thread; run on the audio thread. run never allocates, locks or
// blocks: it hands changed control ports and MIDI to the core, processes, and
// writes the latency and the display outputs for the plug-in's UI.
//
// Control ports are sampled at the start of each run; a port whose value
// changed since the last run stores that value, as a host's parameter change
// does in the VST build; a changed Range also stands the wheels on their
// settings at the next block, as the editor's Range menu does. A state
// restore does not reset that comparison: ports the host sets along with a
// state (hosts save and restore port values with it) are taken at the next
// run, ports it leaves as they were keep the restored values. A new instance counts as having seen every port at its
// default, the value its program starts with: a host that restores a state
// into it and sets only the ports that differ from their defaults gets both.

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "engine/ParameterIndex.h"
#include "lv2/DisplayOutputs.h"
#include "lv2/Lv2Ports.h"
#include "plugin/ProgramChunks.h"
#include "plugin/core/PluginCore.h"

namespace {

constexpr int kBankProgramOffset = 4; // the bank chunk's reserved word, then the program

struct SondrelLv2 {
    std::unique_ptr<AudioEngine> engine = std::make_unique<AudioEngine>();
    PluginCore core{*engine, nullptr};

    const float* parameterPort[kParameterCount] = {};
    // The port values the last run saw; read by a state save on another thread.
    std::atomic<uint32_t> seenBits[kParameterCount] = {};
    const float* input[2] = {};
    float* output[2] = {};
    const LV2_Atom_Sequence* midi = nullptr;
    float* latencyPort = nullptr;
    DisplayOutputs display; // what the plug-in's UI shows besides the parameters

    LV2_URID midiEventType = 0;
    LV2_URID chunkType = 0;
    LV2_URID chunkKey = 0;

    bool parkAtNextRun = true; // audio thread
};

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    const LV2_URID_Map* map = nullptr;
    for (int i = 0; features && features[i]; ++i)
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>(features[i]->data);
    try {
        auto plugin = std::make_unique<SondrelLv2>();
        if (!plugin->core.setSampleRate(static_cast<float>(rate)))
            return nullptr;
        // Without the URID map (offline tools) no MIDI event can be recognised
        // and no state can be stored: the audio and the control ports still work.
        if (map) {
            plugin->midiEventType = map->map(map->handle, LV2_MIDI__MidiEvent);
            plugin->chunkType = map->map(map->handle, LV2_ATOM__Chunk);
            plugin->chunkKey = map->map(map->handle, kLv2ChunkKeyUri);
        }
        for (const ParameterPort& port : parameterPorts())
            plugin->seenBits[port.index].store(std::bit_cast<uint32_t>(port.defaultValue), std::memory_order_relaxed);
        plugin->core.start();
        return plugin.release();
    } catch (...) {
        return nullptr; // out of memory while setting up
    }
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    auto* plugin = static_cast<SondrelLv2*>(handle);
    if (port < static_cast<uint32_t>(kParameterCount)) {
        plugin->parameterPort[port] = static_cast<const float*>(data);
        return;
    }
    switch (port) {
    case lv2Port::inLeft:
    case lv2Port::inRight:
        plugin->input[port - lv2Port::inLeft] = static_cast<const float*>(data);
        break;
    case lv2Port::outLeft:
    case lv2Port::outRight:
        plugin->output[port - lv2Port::outLeft] = static_cast<float*>(data);
        break;
    case lv2Port::midiIn:
        plugin->midi = static_cast<const LV2_Atom_Sequence*>(data);
        break;
    case lv2Port::latency:
        plugin->latencyPort = static_cast<float*>(data);
        break;
    default:
        plugin->display.connect(port, static_cast<float*>(data));
        break;
    }
}

void activate(LV2_Handle handle) {
    auto* plugin = static_cast<SondrelLv2*>(handle);
    plugin->core.resume();
    plugin->parkAtNextRun = true; // start on the settings, not gliding towards them
}

void takeControlPorts(SondrelLv2& plugin) {
    for (int i = 0; i < kParameterCount; ++i) {
        const float* port = plugin.parameterPort[i];
        if (!port)
            continue;
        const float value = *port;
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        if (bits == plugin.seenBits[i].load(std::memory_order_relaxed))
            continue;
        plugin.seenBits[i].store(bits, std::memory_order_relaxed);
        if (bits == std::bit_cast<uint32_t>(plugin.core.getParameter(i)))
            continue;
        plugin.core.setParameter(i, value);
        // The panel's Range menu rescales both wheels to keep their shift; in
        // the VST build it then stands them on their new settings at once.
        // Here the menu reaches the plug-in only through this port.
        if (i == parameterIndex::range)
            plugin.core.parkWheelsAtNextBlock();
    }
}

void takeMidi(SondrelLv2& plugin) {
    if (!plugin.midi || plugin.midiEventType == 0)
        return;
    plugin.core.beginMidi();
    LV2_ATOM_SEQUENCE_FOREACH(plugin.midi, event) {
        if (event->body.type != plugin.midiEventType || event->body.size == 0)
            continue;
        uint8_t message[3] = {0, 0, 0};
        std::memcpy(message, LV2_ATOM_BODY_CONST(&event->body), event->body.size < 3 ? event->body.size : 3);
        plugin.core.midiMessage(message);
    }
    plugin.core.endMidi();
}

void run(LV2_Handle handle, uint32_t frames) {
    auto* plugin = static_cast<SondrelLv2*>(handle);
    takeControlPorts(*plugin);
    if (plugin->parkAtNextRun) {
        plugin->core.parkWheelsAtNextBlock();
        plugin->parkAtNextRun = false;
    }
    takeMidi(*plugin);
    if (frames <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        plugin->core.process(plugin->input, plugin->output, static_cast<int32_t>(frames));
    if (plugin->latencyPort)
        *plugin->latencyPort = static_cast<float>(plugin->core.latency());
    plugin->display.write(plugin->core.engine, frames, plugin->core.sampleRate());
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) { delete static_cast<SondrelLv2*>(handle); }

// The state is the VST build's bank chunk, byte for byte. A host may save
// before the next run has taken its latest port values (Ardour saves a session
// straight after a change): those values are the settings, so the chunk
// carries them.
LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                           const LV2_Feature* const*) {
    auto* plugin = static_cast<SondrelLv2*>(handle);
    if (plugin->chunkKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    uint8_t chunk[kBankChunkSize];
    plugin->core.copyBankChunk(chunk);
    for (int i = 0; i < kStoredParameters; ++i) {
        const float* port = plugin->parameterPort[i];
        if (!port)
            continue;
        const float value = *port;
        if (std::bit_cast<uint32_t>(value) != plugin->seenBits[i].load(std::memory_order_relaxed))
            std::memcpy(chunk + kBankProgramOffset + 4 * i, &value, sizeof value);
    }
    return store(state, plugin->chunkKey, chunk, sizeof chunk, plugin->chunkType,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                              uint32_t, const LV2_Feature* const*) {
    auto* plugin = static_cast<SondrelLv2*>(handle);
    if (plugin->chunkKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* data = retrieve(state, plugin->chunkKey, &size, &type, &flags);
    if (!data)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != plugin->chunkType)
        return LV2_STATE_ERR_BAD_TYPE;
    // The chunk layouts are known by their size; anything else changes nothing.
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
        plugin->core.setChunk(data, static_cast<int32_t>(size), false) == 0)
        return LV2_STATE_ERR_UNKNOWN;
    return LV2_STATE_SUCCESS;
}

const LV2_State_Interface kStateInterface = {saveState, restoreState};

const void* extensionData(const char* uri) {
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &kStateInterface;
    return nullptr;
}

const LV2_Descriptor kDescriptor = {kLv2PluginUri, instantiate, connectPort, activate, run,
                                    deactivate,    cleanup,     extensionData};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
