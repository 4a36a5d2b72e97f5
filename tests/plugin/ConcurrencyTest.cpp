// Hosts load chunks, select programs and change the sample rate from their
// user-interface thread while the audio thread is inside processReplacing.
// Two real threads drive the built module through its entry point; every
// block must stay finite and bounded, and nothing may crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "tests/plugin/PluginHarness.h"

namespace {

TEST(PluginConcurrency, ChunksProgramsAndRatesWhileAudioRuns) {
    PluginUnderTest plugin;
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    plugin.dispatch(effMainsChanged, 0, 1);
    plugin.instance->setParameter(11, 0.0f); // eight-voice mode, so notes open voices

    void* data = nullptr;
    intptr_t size = plugin.dispatch(effGetChunk, 0, 0, &data);
    std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    std::vector<uint8_t> program(bank.begin() + 4, bank.end());
    std::vector<uint8_t> older(1100, 0);
    float half = 0.5f;
    for (size_t k = 0; k + 4 <= older.size(); k += 4)
        std::memcpy(&older[k], &half, 4);

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<long> badSamples{0};

    std::thread audio([&] {
        const int blockSize = 256;
        std::vector<float> inL(blockSize), inR(blockSize), outL(blockSize), outR(blockSize);
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        VstMidiEvent note{};
        note.type = kVstMidiType;
        note.byteSize = sizeof note;
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&note);
        long n = 0;
        while (!stop.load()) {
            for (int i = 0; i < blockSize; ++i)
                inL[i] = inR[i] = 0.5f * std::sin(0.0628f * static_cast<float>(n * blockSize + i));
            if (n % 4 == 0) {
                note.midiData[0] = (n % 8 == 0) ? 0x90 : 0x80;
                note.midiData[1] = static_cast<uint8_t>(48 + n % 24);
                note.midiData[2] = 100;
                plugin.dispatch(effProcessEvents, 0, 0, &list);
            }
            plugin.instance->processReplacing(inputs, outputs, blockSize);
            for (int i = 0; i < blockSize; ++i)
                if (!std::isfinite(outL[i]) || !std::isfinite(outR[i]) || std::fabs(outL[i]) > 100.0f ||
                    std::fabs(outR[i]) > 100.0f)
                    badSamples.fetch_add(1);
            ++n;
            blocks.store(n);
        }
    });

    const unsigned seed = 20261218u;
    std::mt19937 random(seed);
    const float rates[] = {44100.0f, 96000.0f, 48000.0f, 192000.0f, 88200.0f};
    for (int round = 0; round < 100; ++round) {
        switch (random() % 6) {
        case 0:
            plugin.dispatch(effSetChunk, 0, static_cast<intptr_t>(bank.size()), bank.data());
            break;
        case 1:
            plugin.dispatch(effSetChunk, 1, static_cast<intptr_t>(program.size()), program.data());
            break;
        case 2:
            plugin.dispatch(effSetChunk, 1, static_cast<intptr_t>(older.size()), older.data());
            break;
        case 3:
            plugin.dispatch(effBeginSetProgram);
            plugin.dispatch(effSetProgram, 0, 0);
            plugin.dispatch(effEndSetProgram);
            break;
        default:
            plugin.dispatch(effMainsChanged, 0, 0);
            plugin.dispatch(effSetSampleRate, 0, 0, nullptr, rates[random() % 5]);
            plugin.dispatch(effMainsChanged, 0, 1);
            break;
        }
        plugin.instance->setParameter(static_cast<int32_t>(random() % 20), 0.25f);
        plugin.instance->setParameter(11, 0.0f);
        // Let the audio thread run at least one block between calls.
        long seen = blocks.load();
        while (blocks.load() < seen + 1)
            std::this_thread::yield();
    }
    stop.store(true);
    audio.join();

    EXPECT_EQ(badSamples.load(), 0) << "seed " << seed;
    EXPECT_GT(blocks.load(), 100) << "seed " << seed;
}

// A host thread stores bursts of automation while the audio thread runs
// one-frame blocks. The last value of every burst must be the one in force at
// the next block: a store must never be lost between reading a changed flag
// and clearing it. Mix is read back exactly from the output: in eight-voice
// mode with no notes the wet signal is silent, so a constant input of 1
// comes out as 1 - mix.
TEST(PluginConcurrency, AStoredValueIsAlwaysAppliedUnderAHammeringThread) {
    PluginUnderTest plugin;
    plugin.instance->setParameter(11, 0.0f); // eight-voice mode, no notes
    plugin.instance->setParameter(1, 0.0f);
    std::vector<float> in(1, 1.0f), outL(1), outR(1);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    auto block = [&](int frames = 1) { plugin.instance->processReplacing(inputs, outputs, frames); };
    for (int t = 0; t < 2 * 8192; ++t) // fill the dry delay with the constant input
        block();

    const int rounds = 100000;
    const unsigned seed = 1313u;
    std::vector<float> last(rounds);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    for (float& v : last)
        v = share(random);

    std::atomic<int> started{-1}, finished{-1};
    std::thread host([&] {
        for (int r = 0; r < rounds; ++r) {
            while (started.load(std::memory_order_acquire) < r)
                std::this_thread::yield();
            for (int k = 0; k < 4; ++k)
                plugin.instance->setParameter(1, static_cast<float>(k) / 4.0f);
            plugin.instance->setParameter(1, last[r]);
            finished.store(r, std::memory_order_release);
        }
    });
    int lost = 0, firstLost = -1;
    for (int r = 0; r < rounds; ++r) {
        started.store(r, std::memory_order_release);
        while (finished.load(std::memory_order_acquire) < r)
            block(0); // empty blocks apply the changes, racing the burst
        block();     // the first block after the burst has ended
        if (outL[0] != 1.0f - last[r]) {
            ++lost;
            if (firstLost < 0)
                firstLost = r;
        }
    }
    host.join();
    EXPECT_EQ(lost, 0) << "rounds whose last stored value was not applied, first " << firstLost << ", seed " << seed;
}

// Chunks read while audio runs with automation from another thread, MIDI
// notes and pitch bend: every one is accepted back and then reads back to
// itself, byte for byte.
TEST(PluginConcurrency, ChunksReadDuringAutomationAreAlwaysValid) {
    PluginUnderTest plugin;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof event;
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&event);
        for (long n = 0; !stop.load(); ++n) {
            const uint8_t bendOrNote = n % 2 == 0 ? 0xE0 : 0x90; // pitch bend stores value 0, a note value 9
            event.midiData[0] = bendOrNote;
            event.midiData[1] = static_cast<uint8_t>(n % 128);
            event.midiData[2] = static_cast<uint8_t>(1 + n % 127);
            plugin.dispatch(effProcessEvents, 0, 0, &list);
            plugin.process(64, 64, 0.25f);
        }
    });
    const unsigned seed = 4711u;
    std::thread automation([&] {
        std::mt19937 random(seed);
        const float special[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, 1e-40f, 2.5f, -1.0f};
        while (!stop.load()) {
            const int32_t index = static_cast<int32_t>(random() % 19);
            const float value = random() % 8 == 0 ? special[random() % 5]
                                                  : static_cast<float>(random() % 1000) / 999.0f;
            plugin.instance->setParameter(index, value);
        }
    });
    std::vector<std::pair<bool, std::vector<uint8_t>>> read;
    for (int i = 0; i < 100; ++i) {
        const bool isPreset = i % 2 == 0;
        void* data = nullptr;
        const intptr_t size = plugin.dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        read.emplace_back(isPreset, std::vector<uint8_t>(bytes, bytes + size));
        std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    automation.join();

    for (size_t i = 0; i < read.size(); ++i) {
        const auto& [isPreset, bytes] = read[i];
        SCOPED_TRACE(testing::Message() << "chunk " << i << ", seed " << seed);
        ASSERT_EQ(bytes.size(), isPreset ? 108u : 112u);
        std::vector<uint8_t> copy = bytes;
        ASSERT_EQ(plugin.dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<intptr_t>(copy.size()), copy.data()), 1);
        void* data = nullptr;
        const intptr_t size = plugin.dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
        const uint8_t* back = static_cast<const uint8_t*>(data);
        ASSERT_EQ(std::vector<uint8_t>(back, back + size), bytes);
    }
}

// Floods of MIDI while the user-interface thread rebuilds the shifter (new
// rates at resume): each flood strikes eight keys of its own again and again,
// more often than any queue holds, then releases them. Once the floods stop
// and the fades have run no voice may still sound. Eight-voice mode with
// Mix 1: the output is the voices alone, exactly 0 without them.
TEST(PluginConcurrency, AMidiFloodDuringARebuildLeavesNoVoiceSounding) {
    PluginUnderTest plugin;
    plugin.instance->setParameter(11, 0.0f); // eight-voice mode
    const int floodCount = 16;               // 16 floods of 8 keys: every note once
    std::atomic<bool> stop{false};
    std::thread rebuilds([&] {
        const float rates[] = {44100.0f, 96000.0f};
        for (int round = 0; !stop.load(); ++round)
            plugin.resumeAt(rates[round % 2]); // each one rebuilds the shifter
    });
    for (int f = 0; f < floodCount; ++f) {
        std::vector<std::vector<uint8_t>> flood;
        for (int k = 0; k < 400; ++k)
            flood.push_back({0x90, static_cast<uint8_t>(8 * f + k % 8), 100});
        for (int k = 0; k < 8; ++k)
            flood.push_back({static_cast<uint8_t>(k % 2 == 0 ? 0x80 : 0x90), static_cast<uint8_t>(8 * f + k), 0});
        plugin.sendMidi(flood);
        plugin.process(1024, 256, 0.25f);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    stop.store(true);
    rebuilds.join();

    const int frames = 48000;
    std::vector<float> in(frames, 0.25f), outL(frames), outR(frames);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    plugin.instance->processReplacing(inputs, outputs, frames); // the fades and the last frames
    plugin.instance->processReplacing(inputs, outputs, frames);
    float peak = 0.0f;
    for (int t = 0; t < frames; ++t)
        peak = std::max({peak, std::fabs(outL[t]), std::fabs(outR[t])});
    EXPECT_EQ(peak, 0.0f) << "a voice still sounds after every note-off";
}

} // namespace
