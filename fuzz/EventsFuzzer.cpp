// Arbitrary VstEvents lists (any event types, byte sizes, counts, frame
// offsets and MIDI bytes, null entries, declared counts below the real one)
// through effProcessEvents, interleaved with processing and the switches that
// change what notes do (Constant on, the MIDI wheel, Lock wheels, Snap).
// Checks, besides the output bound: processEvents answers 1; MIDI changes
// no stored value but the two it may (parameter 0 by pitch bend, 9 by a note
// in constant mode), and the switches read back as set.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzedPlugin.h"

namespace {

void sendEvents(FuzzedPlugin& plugin, FuzzInput& in) {
    const int count = in.byte() % 40;
    // Each event in its own exactly sized allocation, so reading past one is reported.
    std::vector<std::unique_ptr<VstEvent>> events;
    for (int i = 0; i < count; ++i) {
        auto event = std::make_unique<VstEvent>();
        const uint8_t kind = in.byte();
        event->type = kind < 200 ? kVstMidiType : in.i32();
        event->byteSize = kind % 8 == 0 ? in.i32() : static_cast<int32_t>(sizeof(VstMidiEvent));
        event->deltaFrames = kind % 4 == 0 ? in.i32() : in.byte();
        event->flags = kind % 16 == 0 ? in.i32() : 0;
        in.copy(reinterpret_cast<uint8_t*>(event->data), sizeof event->data);
        if (kind < 200) {
            // Steer most MIDI events to the three messages that act.
            static const uint8_t statuses[] = {0x80, 0x90, 0xE0, 0x90, 0xB0, 0xF0};
            auto* midi = reinterpret_cast<VstMidiEvent*>(event.get());
            if (kind % 3 != 0)
                midi->midiData[0] = static_cast<uint8_t>(statuses[kind % 6] | (midi->midiData[0] & 0x0F));
        }
        events.push_back(std::move(event));
    }

    // The list with room for all its pointers behind the declared two.
    const size_t slots = events.size() > 2 ? events.size() : 2;
    std::vector<unsigned char> storage(offsetof(VstEvents, events) + slots * sizeof(VstEvent*), 0);
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    auto** pointers = reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events));
    for (size_t i = 0; i < events.size(); ++i)
        pointers[i] = in.byte() == 0 ? nullptr : events[i].get();
    const uint8_t declared = in.byte();
    list->numEvents = static_cast<int32_t>(events.size());
    if (declared == 1)
        list->numEvents = -static_cast<int32_t>(in.u16()); // a negative count
    else if (declared == 2 && !events.empty())
        list->numEvents = static_cast<int32_t>(in.byte() % events.size()); // fewer than given
    list->reserved = static_cast<intptr_t>(in.u32());

    if (plugin.dispatch(effProcessEvents, 0, 0, list) != 1)
        fuzzFailure("processEvents did not answer 1");
    plugin.forgetStoredValue(0);
    plugin.forgetStoredValue(9);
}

void flipSwitch(FuzzedPlugin& plugin, FuzzInput& in) {
    static const int32_t indices[] = {11, 18, 16, 7, 17, 6, 10, 9, 0, 8};
    const int32_t index = indices[in.byte() % (sizeof indices / sizeof indices[0])];
    plugin.setParameter(index, in.anyFloat());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    FuzzedPlugin& plugin = FuzzedPlugin::forInput(data, size);
    if (in.byte() & 1)
        plugin.setParameter(11, 0.0f); // eight-voice mode: each note opens a voice
    for (int op = 0; op < 64 && !in.empty(); ++op) {
        switch (in.byte() % 6) {
        case 0:
        case 1:
            sendEvents(plugin, in);
            break;
        case 2:
        case 3:
        case 4:
            plugin.processBlock(in);
            break;
        default:
            flipSwitch(plugin, in);
            break;
        }
        plugin.expectStoredValues();
    }
    plugin.expectStoredValues();
    return 0;
}
