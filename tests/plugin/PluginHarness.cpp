/*
 * Gives each test a live plug-in instance whose calls to the host are recorded. The module is
 * opened on first use and shared, while each PluginUnderTest has its own host, which the module's
 * callback reaches through a lambda. Calls are stored under a mutex and read back as copies. The
 * remaining helpers turn C++ containers into the raw buffers and event lists that the dispatcher
 * and the process call take.
 */
#include "tests/plugin/PluginHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

PluginLibrary& builtPlugin() {
    static std::unique_ptr<PluginLibrary> library = [] {
        std::string error;
        auto opened = PluginLibrary::open(SONDREL_PLUGIN_FILE, error);
        // A recorded failure alone would let the test go on with a null library, so the run ends
        // here.
        if (!opened) {
            ADD_FAILURE() << error;
            std::abort();
        }
        return opened;
    }();
    return *library;
}

intptr_t RecordingHost::answer(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void*, float opt) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The latency is read at the moment of the call, because the record may have changed by
        // the time a test looks at it.
        recorded.push_back({opcode, index, value, opt, effect ? effect->initialDelay : -1});
    }
    switch (opcode) {
    case audioMasterVersion:
        return versionAnswer;
    case audioMasterUpdateDisplay:
    case audioMasterIOChanged:
        return 1;
    default:
        return 0;
    }
}

std::vector<HostCall> RecordingHost::calls() const {
    std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

std::vector<int32_t> RecordingHost::opcodes() const {
    std::vector<int32_t> result;
    // calls() returns a copy, so the mutex is not held during the loop.
    for (const HostCall& call : calls())
        result.push_back(call.opcode);
    return result;
}

void RecordingHost::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    recorded.clear();
}

int RecordingHost::count(int32_t opcode) const {
    int n = 0;
    for (const HostCall& call : calls())
        n += call.opcode == opcode;
    return n;
}

PluginUnderTest::PluginUnderTest() {
    std::string error;
    // The lambda keeps this, so the object must not move while the instance lives. Since host is
    // declared before instance, it is destroyed after it and can still answer calls made while the
    // instance shuts down.
    instance = builtPlugin().instantiate(
        [this](AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
            return host.answer(e, opcode, index, value, ptr, opt);
        },
        error);
    if (!instance) {
        ADD_FAILURE() << error;
        std::abort();
    }
}

std::string PluginUnderTest::text(int32_t opcode, int32_t index) {
    char buffer[256] = {};
    dispatch(opcode, index, 0, buffer);
    // The bounded length keeps the read inside the buffer even if the text fills it without a
    // terminator.
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

void PluginUnderTest::resumeAt(float sampleRate) {
    // The rate is set between suspend and resume because the plug-in takes it up only at resume.
    dispatch(effMainsChanged, 0, 0);
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effMainsChanged, 0, 1);
}

void PluginUnderTest::process(int frames, int blockSize, float inputLevel) {
    std::vector<float> inL(blockSize, inputLevel), inR(blockSize, inputLevel), outL(blockSize), outR(blockSize);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    for (int done = 0; done < frames; done += blockSize) {
        // The last block is cut to what remains: 1100 frames in blocks of 512 run as 512, 512 and
        // 76. blockSize must be positive, or the loop would not advance.
        int n = std::min(blockSize, frames - done);
        instance->processReplacing(inputs, outputs, n);
    }
}

intptr_t PluginUnderTest::sendMidi(const std::vector<std::vector<uint8_t>>& messages) {
    std::vector<VstMidiEvent> events(messages.size());
    // VstEvents declares two pointers; allocate room for all of them behind it.
    std::vector<unsigned char> storage(sizeof(VstEvents) + sizeof(VstEvent*) * messages.size());
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = static_cast<int32_t>(messages.size());
    list->reserved = 0;
    auto** slots = reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events));
    for (size_t i = 0; i < messages.size(); ++i) {
        VstMidiEvent& event = events[i];
        std::memset(&event, 0, sizeof event);
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        // Bytes past the third are dropped, and missing ones stay zero from the memset.
        for (size_t b = 0; b < messages[i].size() && b < 3; ++b)
            event.midiData[b] = messages[i][b];
        slots[i] = reinterpret_cast<VstEvent*>(&event);
    }
    return dispatch(effProcessEvents, 0, 0, list);
}
