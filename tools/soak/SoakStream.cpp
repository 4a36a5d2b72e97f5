/*
 * Drives one plug-in instance through a pseudo-random session and measures it. For each block, run
 * first calls automate, sendMidi and fillInput, then times processReplacing alone, so preparing
 * and delivering events stays out of the block times. The three helpers draw from one shared
 * generator, so adding, removing or reordering a draw changes everything after it for a given
 * seed. The generator, the held notes and the oscillator phase carry over from one run to the
 * next.
 */
#include "tools/soak/SoakStream.h"

#include "tools/soak/ProcessMemory.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <time.h>

namespace {

constexpr int kSectionBlocks = 256; // input sections alternate every this many blocks

// CPU time used by the calling thread, so work a plug-in hands to other threads is not included. 1
// s and 500 ns give 1000000.5.
double threadMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e6 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_nsec);
}

// Reorders `values`.
double percentile(std::vector<float>& values, double fraction) {
    if (values.empty())
        return 0.0;
    // The position is rounded down without interpolation: for 1000 values, 0.5 picks index 499 and
    // 0.999 picks index 998. Using size - 1 keeps a fraction of 1 inside the vector.
    const size_t k = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

} // namespace

// The instance is held by reference and must outlive the stream. The four buffers get their fixed
// length here, and run announces the same length to the plug-in.
SoakStream::SoakStream(PluginInstance& p, uint32_t seed, int block, float bound)
    : plugin(p), random(seed), blockSize(block), outputBound(bound), inL(block), inR(block), outL(block),
      outR(block) {}

void SoakStream::automate(BlockContext& context) {
    // About one block in eight changes a parameter.
    if (random() % 8 != 0)
        return;
    const int index = static_cast<int>(random() % 20);
    float value;
    // The two ends get a fifth of the draws each, because a continuous draw would hardly ever hit
    // them exactly. Another fifth lands on the eight steps 0, 1/7 up to 1, and the remaining two
    // fifths are continuous.
    switch (random() % 5) {
    case 0:
        value = 0.0f;
        break;
    case 1:
        value = 1.0f;
        break;
    case 2:
        value = static_cast<float>(random() % 8) / 7.0f; // menu steps
        break;
    default:
        value = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        break;
    }
    plugin.setParameter(index, value);
    context.parameters |= 1u << index;
}

void SoakStream::sendMidi(BlockContext& context) {
    std::vector<std::array<uint8_t, 3>> messages;
    if (random() % 16 == 0) {
        // With no notes held this must be a note-on, and with eight it must be a release. In
        // between, a coin toss decides. The release branch therefore has at least one note to
        // choose from, and its modulo cannot divide by zero.
        if (heldNotes.size() < 8 && (heldNotes.empty() || random() % 2)) {
            // Notes run from 36 to 84. The same number may be drawn twice and is then listed
            // twice.
            const int note = 36 + static_cast<int>(random() % 49);
            heldNotes.push_back(note);
            context.noteOn = true;
            messages.push_back({static_cast<uint8_t>(0x90 | random() % 16), static_cast<uint8_t>(note), 100});
        } else {
            const size_t which = random() % heldNotes.size();
            messages.push_back({0x80, static_cast<uint8_t>(heldNotes[which]), 0});
            heldNotes.erase(heldNotes.begin() + static_cast<std::ptrdiff_t>(which));
            context.noteOff = true;
        }
    }
    // Runs after the release above, so a note just let go is replaced within the same block. On a
    // first block with leastHeld at 8 it starts all the notes at once.
    while (static_cast<int>(heldNotes.size()) < leastHeld) {
        const int note = 36 + static_cast<int>(random() % 49);
        heldNotes.push_back(note);
        context.noteOn = true;
        messages.push_back({static_cast<uint8_t>(0x90 | random() % 16), static_cast<uint8_t>(note), 100});
    }
    if (random() % 32 == 0) {
        context.pitchBend = true;
        // The status byte is followed by two data bytes, which MIDI limits to 7 bits, hence the
        // modulo 128.
        messages.push_back({0xE0, static_cast<uint8_t>(random() % 128), static_cast<uint8_t>(random() % 128)});
    }
    if (messages.empty())
        return;

    std::vector<VstMidiEvent> events(messages.size());
    // VstEvents ends in a pointer array whose real length is set by the sender, so the block is
    // sized by hand: the offset of that array plus one pointer per message. Both storage and
    // events must stay alive until dispatch returns, as the list merely points at them.
    std::vector<unsigned char> storage(offsetof(VstEvents, events) + sizeof(VstEvent*) * messages.size());
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    auto** slots = reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events));
    list->numEvents = static_cast<int32_t>(messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        events[i] = VstMidiEvent{};
        events[i].type = kVstMidiType;
        events[i].byteSize = sizeof(VstMidiEvent);
        std::memcpy(events[i].midiData, messages[i].data(), 3);
        slots[i] = reinterpret_cast<VstEvent*>(&events[i]);
    }
    plugin.dispatch(effProcessEvents, 0, 0, list);
}

void SoakStream::fillInput(long block, bool& silent) {
    // Sections last 256 blocks: 0 to 255 carry the same signal on both sides, 256 to 511 differ
    // left and right, 512 to 767 are silent, 768 to 1023 hold faint noise, and then the cycle
    // repeats.
    const long section = (block / kSectionBlocks) % 4;
    silent = section == 2;
    // The pitch moves every 64 blocks in steps of 40 Hz, from 110 Hz up to 550 Hz, then starts
    // over. Dividing by the sample rate keeps the pitch the same at any rate.
    const double step = 2.0 * 3.141592653589793 * (110.0 + 40.0 * static_cast<double>((block / 64) % 12)) /
                        sampleRate;
    for (int t = 0; t < blockSize; ++t) {
        float left = 0.0f, right = 0.0f;
        if (section == 0 || section == 1) {
            // The phase is accumulated rather than computed from the block number, so a pitch
            // change does not make the waveform jump.
            phase += step;
            const float noise = std::uniform_real_distribution<float>(-0.05f, 0.05f)(random);
            left = static_cast<float>(0.5 * std::sin(phase) + 0.2 * std::sin(3.01 * phase)) + noise;
            right = section == 0 ? left : static_cast<float>(0.6 * std::sin(1.5 * phase));
        } else if (section == 3) {
            // A very quiet tail, where unflushed arithmetic would turn denormal.
            left = right = std::uniform_real_distribution<float>(-1e-6f, 1e-6f)(random);
        }
        inL[static_cast<size_t>(t)] = left;
        inR[static_cast<size_t>(t)] = right;
    }
}

SoakFigures SoakStream::run(double rate, double seconds) {
    sampleRate = rate;
    // Rate and block size are sent while the effect is switched off, as VST hosts do, and the
    // final call switches it on with both in place.
    plugin.dispatch(effMainsChanged, 0, 0);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    plugin.dispatch(effSetBlockSize, 0, blockSize);
    plugin.dispatch(effMainsChanged, 0, 1);

    SoakFigures figures;
    figures.sampleRate = rate;
    // Rounded down to whole blocks: 10 s at 44100 Hz in blocks of 512 gives 861, so audioSeconds
    // is computed back from the count and comes to about 9.996.
    const long blocks = static_cast<long>(seconds * rate / blockSize);
    // All bookkeeping is allocated here, so the memory figures show the plug-in's.
    std::vector<float> times(static_cast<size_t>(blocks));
    std::vector<float> cpuTimes(static_cast<size_t>(blocks));
    std::vector<uint8_t> tags(static_cast<size_t>(blocks)); // notes held, and bit 4 for silent input
    std::vector<float> group;
    group.reserve(static_cast<size_t>(blocks));
    const long baselineBlock = blocks / 50; // memory is read after the first 2 % of the run
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    const auto start = std::chrono::steady_clock::now();
    constexpr size_t kSlowestKept = 8;
    uint64_t hash = 14695981039346656037ull;
    for (long b = 0; b < blocks; ++b) {
        if (b == baselineBlock)
            figures.memoryAtStart = readProcessMemory();
        BlockContext context;
        context.index = b;
        automate(context);
        sendMidi(context);
        context.heldNotes = static_cast<int>(heldNotes.size());
        bool silent = false;
        fillInput(b, silent);
        context.silent = silent;
        // The CPU clock is read outside the wall clock pair, so its figure also includes the cost
        // of those two readings.
        const double cpuBefore = threadMicroseconds();
        const auto before = std::chrono::steady_clock::now();
        plugin.processReplacing(inputs, outputs, blockSize);
        const auto after = std::chrono::steady_clock::now();
        cpuTimes[static_cast<size_t>(b)] = static_cast<float>(threadMicroseconds() - cpuBefore);
        const float us = std::chrono::duration<float, std::micro>(after - before).count();
        times[static_cast<size_t>(b)] = us;
        // Five held notes under silent input give 5 | 16 = 21. The count must stay below 16 to
        // leave bit 4 alone; sendMidi stops at eight.
        tags[static_cast<size_t>(b)] = static_cast<uint8_t>(context.heldNotes | (silent ? 16 : 0));
        if (us > figures.worstBlockUs) {
            figures.worstBlockUs = us;
            figures.worstBlockIndex = b;
        }
        // slowest stays sorted from slowest to fastest, so its last entry is the one to beat once
        // it is full. That entry is dropped before the insertion, which keeps the size at eight or
        // below. An equal time goes after those already there.
        if (figures.slowest.size() < kSlowestKept || us > figures.slowest.back().microseconds) {
            context.microseconds = us;
            if (figures.slowest.size() == kSlowestKept)
                figures.slowest.pop_back();
            auto at = std::find_if(figures.slowest.begin(), figures.slowest.end(),
                                   [us](const BlockContext& c) { return c.microseconds < us; });
            figures.slowest.insert(at, context);
        }
        double blockPeak = 0.0;
        for (int t = 0; t < blockSize; ++t) {
            const float y[2] = {outL[static_cast<size_t>(t)], outR[static_cast<size_t>(t)]};
            for (float v : y) {
                uint32_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                // One FNV-1a step per 32-bit sample, left before right. Working on the bits makes
                // even 0.0 and -0.0 count as different output.
                hash = (hash ^ bits) * 1099511628211ull;
                const double level = std::fabs(static_cast<double>(v));
                // Written as a negated comparison because any comparison with NaN is false: NaN is
                // counted as bad here, where level > outputBound would miss it. Bad samples stay
                // out of blockPeak, so the reported peaks remain finite.
                if (!(level <= outputBound))
                    ++figures.badSamples;
                else if (level > blockPeak)
                    blockPeak = level;
            }
        }
        // With the default range of -1 to -2 no block matches. The printing happens after the
        // block was timed, so it adds to wallSeconds but not to the block's own figures.
        if (b >= traceFirst && b <= traceLast) {
            float inputPeak = 0.0f;
            for (int t = 0; t < blockSize; ++t)
                inputPeak = std::max({inputPeak, std::fabs(inL[static_cast<size_t>(t)]),
                                      std::fabs(inR[static_cast<size_t>(t)])});
            std::printf("block %ld: input peak %.3g, output peak %.4g, %d notes held%s%s%s, parameters:", b,
                        inputPeak, blockPeak, context.heldNotes, context.noteOn ? ", note-on" : "",
                        context.noteOff ? ", note-off" : "", context.pitchBend ? ", pitch bend" : "");
            for (int i = 0; i < 19; ++i)
                std::printf(" %.4g", plugin.getParameter(i));
            std::printf("\n");
        }
        // The strict comparison keeps the earliest of equally loud blocks. If the output is zero
        // throughout, loudest and its parameters keep their defaults.
        if (blockPeak > figures.largestOutput) {
            figures.largestOutput = blockPeak;
            figures.loudest = context;
            for (int i = 0; i < 19; ++i)
                figures.loudestParameters[i] = plugin.getParameter(i);
        }
    }
    figures.outputHash = hash;
    figures.memoryAtEnd = readProcessMemory();
    // Taken before the statistics below, so it covers the block loop with its bookkeeping but not
    // the sorting.
    figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.blocks = blocks;
    figures.audioSeconds = static_cast<double>(blocks) * blockSize / rate;

    auto medianOf = [&](auto selects) {
        group.clear();
        for (size_t b = 0; b < times.size(); ++b)
            if (selects(tags[b]))
                group.push_back(times[b]);
        return percentile(group, 0.5);
    };
    figures.worstBlockCpuUs = *std::max_element(cpuTimes.begin(), cpuTimes.end());
    figures.medianBlockCpuUs = percentile(cpuTimes, 0.5);
    figures.p999BlockCpuUs = percentile(cpuTimes, 0.999);
    figures.medianBlockUs = percentile(times, 0.5);
    figures.p999BlockUs = percentile(times, 0.999);
    figures.medianSilentBlockUs = medianOf([](uint8_t tag) { return (tag & 16) != 0; });
    figures.medianLoudBlockUs = medianOf([](uint8_t tag) { return (tag & 16) == 0; });
    for (int n = 0; n <= 8; ++n)
        figures.medianByHeldNotes[n] = medianOf([n](uint8_t tag) { return (tag & 15) == n; });
    return figures;
}
