// Three threads drive one effect at once, as a host with an open editor does:
// - audio: effProcessEvents (notes, pitch bend, controllers) before every
//   processReplacing, with varying block lengths;
// - host: setParameter/getParameter (awkward values included), chunks in
//   and out, program selection, program names, suspend/resume with a new
//   sample rate;
// - idle: what the editor's idle does with the engine record the effect
//   holds (AEffect::object is the effect): reads the wheel positions and
//   targets, the settle counts, the input peak and the held keys, lowers the
//   peak and clears the key-change flag.
// Every block stays finite and bounded, every chunk read has its size and a
// reloaded one its bytes, and under ThreadSanitizer no access races.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/AudioEngine.h"
#include "plugin/EffectVST.h"

namespace {

// Inputs stay within -1..1. Formant correction with eight voices can reach
// about a hundred (110 in an hour-long soak); this bound leaves a margin and
// still catches runaway feedback, NaN and unwritten output (see the fuzz
// targets' FuzzedPlugin.h for the reasoning).
constexpr float kOutputBound = 1024.0f;
constexpr int kHostRounds = 240;

intptr_t VSTCALLBACK plainHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// A host-side event list with room for `capacity` MIDI events.
struct MidiList {
    explicit MidiList(size_t capacity)
        : events(capacity), storage(offsetof(VstEvents, events) + sizeof(VstEvent*) * capacity) {}
    VstEvents* build(const std::vector<std::array<uint8_t, 3>>& messages) {
        auto* list = reinterpret_cast<VstEvents*>(storage.data());
        auto** slots = reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events));
        list->numEvents = static_cast<int32_t>(messages.size());
        for (size_t i = 0; i < messages.size(); ++i) {
            VstMidiEvent& e = events[i];
            e = VstMidiEvent{};
            e.type = kVstMidiType;
            e.byteSize = sizeof e;
            std::memcpy(e.midiData, messages[i].data(), 3);
            slots[i] = reinterpret_cast<VstEvent*>(&e);
        }
        return list;
    }
    std::vector<VstMidiEvent> events;
    std::vector<unsigned char> storage;
};

struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<long> badSamples{0};
    std::atomic<long> idleRounds{0};
    std::atomic<long> badEngineValues{0};
};

void audioThread(AEffect* effect, Shared& shared, unsigned seed) {
    std::mt19937 random(seed);
    const int maxBlock = 512;
    std::vector<float> inL(maxBlock), inR(maxBlock), outL(maxBlock), outR(maxBlock);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    MidiList midi(8);
    long n = 0;
    double phase = 0.0;
    while (!shared.stop.load()) {
        std::vector<std::array<uint8_t, 3>> messages;
        const int count = static_cast<int>(random() % 4);
        for (int i = 0; i < count; ++i) {
            const uint8_t note = static_cast<uint8_t>(30 + random() % 60);
            switch (random() % 5) {
            case 0:
            case 1:
                messages.push_back({static_cast<uint8_t>(0x90 | random() % 16), note, 100});
                break;
            case 2:
                messages.push_back({0x80, note, 0});
                break;
            case 3:
                messages.push_back({0xE0, static_cast<uint8_t>(random() % 128), static_cast<uint8_t>(random() % 128)});
                break;
            default:
                messages.push_back({0xB0, 7, 90});
                break;
            }
        }
        effect->dispatcher(effect, effProcessEvents, 0, 0, midi.build(messages), 0.0f);

        const int frames = 1 + static_cast<int>(random() % maxBlock);
        for (int i = 0; i < frames; ++i) {
            inL[i] = static_cast<float>(std::sin(phase));
            inR[i] = i % 64 < 32 ? 0.9f : -0.9f;
            phase += 0.0627;
        }
        for (int i = 0; i < frames; ++i)
            outL[i] = outR[i] = std::numeric_limits<float>::quiet_NaN();
        effect->processReplacing(effect, inputs, outputs, frames);
        for (int i = 0; i < frames; ++i)
            if (!(std::fabs(outL[i]) <= kOutputBound) || !(std::fabs(outR[i]) <= kOutputBound))
                shared.badSamples.fetch_add(1);
        shared.blocks.store(++n);
    }
}

// What the editor's idle does with the engine, over and over.
void idleThread(AudioEngine* engine, Shared& shared) {
    constexpr std::memory_order relaxed = std::memory_order_relaxed;
    while (!shared.stop.load()) {
        const float wheels[] = {engine->pitchPosition.load(relaxed), engine->formantPosition.load(relaxed),
                                engine->pitchTarget.load(relaxed), engine->formantTarget.load(relaxed),
                                engine->rangeSemitones.load(relaxed)};
        for (float v : wheels)
            if (!std::isfinite(v))
                shared.badEngineValues.fetch_add(1);
        const bool pitchMoving = engine->pitchSettleCount.load(relaxed) < kSettledSamples;
        const bool formantMoving = engine->formantSettleCount.load(relaxed) < kSettledSamples;
        (void)pitchMoving;
        (void)formantMoving;
        (void)engine->snapPitch.load(relaxed);
        (void)engine->snapFormant.load(relaxed);

        const float peak = engine->inputPeak.load(relaxed);
        if (!(peak >= 0.0f && peak <= 1.0f))
            shared.badEngineValues.fetch_add(1);
        engine->inputPeak.store(peak * 0.8f, relaxed); // the lamp's decay

        if (engine->keysChanged.load(relaxed) != 0) {
            engine->keysChanged.store(0, relaxed);
            for (const auto& held : engine->keyHeld)
                if (held.load(relaxed) > 1)
                    shared.badEngineValues.fetch_add(1);
        }
        shared.idleRounds.fetch_add(1);
        std::this_thread::yield();
    }
}

std::vector<uint8_t> readChunk(AEffect* effect, bool isPreset) {
    void* data = nullptr;
    const intptr_t size = effect->dispatcher(effect, effGetChunk, isPreset ? 1 : 0, 0, &data, 0.0f);
    if (size <= 0 || data == nullptr || size % 4 != 0)
        return {};
    // The chunk is the engine's own record, whose values the audio thread may
    // be storing at this moment (pitch bend, a constant-mode note), one whole
    // 32-bit word at a time. The host copies it at once, on its own thread,
    // a word at a time as well.
    std::vector<uint8_t> copy(static_cast<size_t>(size));
    auto* words = static_cast<uint32_t*>(data);
    for (size_t w = 0; w < copy.size() / 4; ++w) {
        const uint32_t word = std::atomic_ref<uint32_t>(words[w]).load(std::memory_order_relaxed);
        std::memcpy(&copy[4 * w], &word, 4);
    }
    return copy;
}

TEST(ThreadedHost, AudioHostAndIdleThreadsAtOnce) {
    const unsigned seed = 20261218u;
    auto owner = std::make_unique<EffectVST>(&plainHost);
    AEffect* effect = owner->getAeffect();
    // The editor's way to the engine: the record's object is the effect.
    AudioEngine* engine = static_cast<EffectVST*>(static_cast<AudioEffect*>(effect->object))->engine;
    ASSERT_NE(engine, nullptr);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);

    const std::vector<uint8_t> defaultBank = readChunk(effect, false);
    ASSERT_EQ(defaultBank.size(), 112u);
    std::vector<uint8_t> older(1100);
    for (size_t k = 0; k + 4 <= older.size(); k += 4) {
        const float v = k == 24 ? 5.0f : (k == 32 ? 24.0f : 0.5f);
        std::memcpy(&older[k], &v, 4);
    }

    Shared shared;
    std::thread audio(audioThread, effect, std::ref(shared), seed + 1);
    std::thread idle(idleThread, engine, std::ref(shared));

    std::mt19937 random(seed);
    const float rates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f, 22050.0f};
    const float awkward[] = {0.0f, 1.0f, 0.5f, -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 1e-41f, 1e30f};
    int wrongSizes = 0, wrongBytes = 0, wrongParameters = 0;
    for (int round = 0; round < kHostRounds; ++round) {
        const int index = static_cast<int>(random() % 20);
        switch (random() % 9) {
        case 0: {
            // A bank with changed values loads, and reads back as loaded.
            std::vector<uint8_t> bank = defaultBank;
            const float mix = static_cast<float>(random() % 100) / 100.0f;
            std::memcpy(&bank[4 + 4], &mix, 4);
            bank[4 + 80] = static_cast<uint8_t>('A' + round % 26);
            effect->dispatcher(effect, effSetChunk, 0, static_cast<intptr_t>(bank.size()), bank.data(), 0.0f);
            const std::vector<uint8_t> back = readChunk(effect, false);
            if (back.size() != 112)
                ++wrongSizes;
            // Name and Mix are not written by the other threads.
            else if (std::memcmp(&back[4 + 4], &bank[4 + 4], 4) != 0 || back[4 + 80] != bank[4 + 80])
                ++wrongBytes;
            break;
        }
        case 1:
            effect->dispatcher(effect, effSetChunk, 1, static_cast<intptr_t>(older.size()), older.data(), 0.0f);
            if (readChunk(effect, true).size() != 108)
                ++wrongSizes;
            break;
        case 2:
            effect->dispatcher(effect, effSetProgram, 0, 0, nullptr, 0.0f);
            break;
        case 3: {
            char name[64] = {};
            std::snprintf(name, sizeof name, "Round %d of the threaded host test", round);
            effect->dispatcher(effect, effSetProgramName, 0, 0, name, 0.0f);
            char back[256] = {};
            effect->dispatcher(effect, effGetProgramName, 0, 0, back, 0.0f);
            char indexed[256] = {};
            effect->dispatcher(effect, effGetProgramNameIndexed, 0, 0, indexed, 0.0f);
            if (std::strncmp(back, name, 27) != 0 || std::strcmp(back, indexed) != 0)
                ++wrongBytes;
            break;
        }
        case 4:
            effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
            effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, rates[random() % 5]);
            effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
            break;
        case 5:
            effect->setParameter(effect, index, awkward[random() % 9]);
            (void)effect->getParameter(effect, index);
            break;
        default: {
            // Parameters 1 (Mix) and 5 are written by this thread only.
            const int own = random() % 2 ? 1 : 5;
            const float v = static_cast<float>(random() % 1000) / 1000.0f;
            effect->setParameter(effect, own, v);
            if (effect->getParameter(effect, own) != v)
                ++wrongParameters;
            (void)effect->getParameter(effect, index);
            break;
        }
        }
        if (round % 3 == 0)
            effect->setParameter(effect, 11, static_cast<float>(random() % 2)); // eight voices or constant
        // Let the audio thread run at least one block between calls.
        const long seen = shared.blocks.load();
        while (shared.blocks.load() < seen + 1)
            std::this_thread::yield();
    }
    shared.stop.store(true);
    audio.join();
    idle.join();

    EXPECT_EQ(shared.badSamples.load(), 0) << "seed " << seed;
    EXPECT_EQ(shared.badEngineValues.load(), 0) << "seed " << seed;
    EXPECT_EQ(wrongSizes, 0) << "seed " << seed;
    EXPECT_EQ(wrongBytes, 0) << "seed " << seed;
    EXPECT_EQ(wrongParameters, 0) << "seed " << seed;
    EXPECT_GT(shared.blocks.load(), kHostRounds) << "seed " << seed;
    EXPECT_GT(shared.idleRounds.load(), 0) << "seed " << seed;
}

} // namespace
