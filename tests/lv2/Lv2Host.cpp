/*
 * Drives the plug-in through lilv as a host would: it looks the bundle up once, instantiates it
 * with a URID map, and connects the ports to memory that the instance owns. The constructor
 * connects the control, latency, display and MIDI ports for good, while stage connects the audio
 * ports, so stage has to come before runStaged, and collect reads what that run left. Activation
 * is left to the caller, after created() has been checked. State passes through two callbacks that
 * share a vector of SavedProperty.
 */
#include "tests/lv2/Lv2Host.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <algorithm>
#include <cstring>

UridMap::UridMap() {
    // The handle and the feature's data point into this very object, so it has to stay at its
    // address while an instance uses the feature.
    lv2Map.handle = this;
    lv2Map.map = &UridMap::mapEntry;
    mapFeature.URI = LV2_URID__map;
    mapFeature.data = &lv2Map;
}

LV2_URID UridMap::map(const std::string& uri) {
    auto found = ids.find(uri);
    if (found != ids.end())
        return found->second;
    // LV2 reserves 0 for "no URID", so ids start at 1. Entries are never erased, which keeps size
    // + 1 unique.
    const LV2_URID id = static_cast<LV2_URID>(ids.size() + 1);
    ids.emplace(uri, id);
    return id;
}

LV2_URID UridMap::mapEntry(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<UridMap*>(handle)->map(uri);
}

Lv2World& lv2World() {
    static Lv2World loaded = [] {
        Lv2World w;
        w.world = lilv_world_new();
        lilv_world_load_all(w.world); // the bundles on LV2_PATH
        LilvNode* uri = lilv_new_uri(w.world, kLv2PluginUri);
        // The plug-in belongs to the world, which is never freed here, so the pointer holds for
        // every later instance.
        w.sondrel = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(w.world), uri);
        lilv_node_free(uri);
        return w;
    }();
    return loaded;
}

Lv2Instance::Lv2Instance(double sampleRate, bool withMap) {
    sequenceType = urids.map(LV2_ATOM__Sequence);
    midiEventType = urids.map(LV2_MIDI__MidiEvent);
    const LilvPlugin* plugin = lv2World().sondrel;
    // Both early returns leave instance null, which created() reports and the destructor allows
    // for.
    if (!plugin)
        return;
    const LV2_Feature* withMapFeatures[] = {urids.feature(), nullptr};
    const LV2_Feature* noFeatures[] = {nullptr};
    instance = lilv_plugin_instantiate(plugin, sampleRate, withMap ? withMapFeatures : noFeatures);
    if (!instance)
        return;
    for (const ParameterPort& port : parameterPorts()) {
        // The port keeps this element's address, so a later write through control() is what the
        // next run reads, with no new connection.
        controls[port.index] = port.defaultValue;
        lilv_instance_connect_port(instance, static_cast<uint32_t>(port.index), &controls[port.index]);
    }
    lilv_instance_connect_port(instance, lv2Port::latency, &latencyValue);
    for (uint32_t port = lv2Port::firstDisplay; port < lv2Port::count; ++port)
        lilv_instance_connect_port(instance, port, &displayValues[port - lv2Port::firstDisplay]);
    // 1024 words of 8 bytes hold one run's whole sequence: 16 bytes of header, then 24 for each
    // three-byte message, so up to 340 of those.
    midiBuffer.assign(1024, 0);
    lilv_instance_connect_port(instance, lv2Port::midiIn, midiBuffer.data());
}

Lv2Instance::~Lv2Instance() {
    if (instance) {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
}

void Lv2Instance::activate() { lilv_instance_activate(instance); }

void Lv2Instance::run(const float* inLeft, const float* inRight, int frames, std::vector<float>& outLeft,
                      std::vector<float>& outRight, const std::vector<std::vector<uint8_t>>& midi) {
    stage(inLeft, inRight, frames, midi);
    runStaged(frames);
    collect(outLeft, outRight);
}

void Lv2Instance::stage(const float* inLeft, const float* inRight, int frames,
                        const std::vector<std::vector<uint8_t>>& midi) {
    // The host's own buffers, connected anew for every run as hosts may do.
    for (int ch = 0; ch < 2; ++ch) {
        inBuffers[ch].assign(ch == 0 ? inLeft : inRight, (ch == 0 ? inLeft : inRight) + frames);
        outBuffers[ch].assign(static_cast<size_t>(frames), 0.0f);
        // Connected after assign, which may move the storage. Adding ch relies on each right port
        // following its left one.
        lilv_instance_connect_port(instance, lv2Port::inLeft + ch, inBuffers[ch].data());
        lilv_instance_connect_port(instance, lv2Port::outLeft + ch, outBuffers[ch].data());
    }

    // The MIDI messages as an atom sequence, all at frame 0.
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(midiBuffer.data());
    sequence->atom.type = sequenceType;
    // An atom's size leaves out its own header, so an empty sequence counts just the 8 bytes of
    // unit and pad.
    sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
    sequence->body.unit = 0;
    sequence->body.pad = 0;
    for (const auto& message : midi) {
        auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&sequence->body) +
                                                         sequence->atom.size);
        event->time.frames = 0;
        event->body.type = midiEventType;
        event->body.size = static_cast<uint32_t>(message.size());
        std::memcpy(event + 1, message.data(), message.size());
        // Padding keeps the next event 8-byte aligned: a three-byte message takes 16 + 3 = 19
        // bytes, padded to 24, and the size goes from 8 to 32, where the next event starts.
        sequence->atom.size += lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event) + message.size()));
    }
}

void Lv2Instance::runStaged(int frames) { lilv_instance_run(instance, static_cast<uint32_t>(frames)); }

void Lv2Instance::collect(std::vector<float>& outLeft, std::vector<float>& outRight) {
    outLeft.insert(outLeft.end(), outBuffers[0].begin(), outBuffers[0].end());
    outRight.insert(outRight.end(), outBuffers[1].begin(), outBuffers[1].end());
}

namespace {

LV2_State_Status storeProperty(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                               uint32_t flags) {
    auto* saved = static_cast<std::vector<SavedProperty>*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(value);
    // The bytes are copied, since the plug-in's value need not outlive this call.
    saved->push_back({key, type, flags, std::vector<uint8_t>(bytes, bytes + size)});
    return LV2_STATE_SUCCESS;
}

// The pointer handed back is borrowed from the vector, which must stay unchanged while the plug-in
// reads it. Null means the key was not saved.
const void* retrieveProperty(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    const auto* properties = static_cast<const std::vector<SavedProperty>*>(handle);
    for (const SavedProperty& p : *properties) {
        if (p.key == key) {
            *size = p.value.size();
            *type = p.type;
            *flags = p.flags;
            static const uint8_t nothing = 0; // an empty value is still a value
            return p.value.empty() ? &nothing : p.value.data();
        }
    }
    return nullptr;
}

const LV2_State_Interface* stateInterface(LilvInstance* instance) {
    return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
}

} // namespace

// Appends to saved without clearing it. Keys are bare URID numbers, given out by each instance's
// map in order of first use.
LV2_State_Status Lv2Instance::save(std::vector<SavedProperty>& saved) {
    const LV2_State_Interface* state = stateInterface(instance);
    if (!state)
        return LV2_STATE_ERR_UNKNOWN;
    return state->save(lilv_instance_get_handle(instance), storeProperty, &saved, LV2_STATE_IS_POD, nullptr);
}

LV2_State_Status Lv2Instance::restore(const std::vector<SavedProperty>& properties) {
    const LV2_State_Interface* state = stateInterface(instance);
    if (!state)
        return LV2_STATE_ERR_UNKNOWN;
    return state->restore(lilv_instance_get_handle(instance), retrieveProperty,
                          const_cast<std::vector<SavedProperty>*>(&properties), 0, nullptr);
}
