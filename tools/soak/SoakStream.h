#pragma once
// SoakStream: one long stream through one plug-in instance at one sample
// rate. Blocks of a fixed length; before each block, random automation (every
// parameter over time, values in 0..1 with the switch ends), MIDI notes in
// both note modes and pitch bend; the input alternates music-like sections
// with stretches of silence (where decaying tails would turn denormal).
//
// Each processReplacing call is timed; outputs are checked for finite values
// within `outputBound`. `run` allocates its bookkeeping before it starts, so
// its memory figures are the plug-in's and the host library's.

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "tools/soak/ProcessMemory.h"
#include "vst/host/PluginLibrary.h"

// What the host did just before one block, for the slowest blocks' report.
struct BlockContext {
    long index = 0;
    float microseconds = 0.0f;
    uint32_t parameters = 0; // bit i: parameter i was set before the block
    bool noteOn = false, noteOff = false, pitchBend = false;
    int heldNotes = 0;
    bool silent = false;
};

struct SoakFigures {
    double sampleRate = 0.0;
    long blocks = 0;
    long badSamples = 0;      // non-finite or beyond the bound
    double largestOutput = 0.0;
    uint64_t outputHash = 0;  // FNV-1a over the bits of every output sample: equal runs, equal output
    double medianBlockUs = 0.0;
    double p999BlockUs = 0.0; // 99.9th percentile
    double worstBlockUs = 0.0;
    // The same from the thread's own CPU time, which leaves out the time a
    // shared machine gives to other work in the middle of a block.
    double medianBlockCpuUs = 0.0, p999BlockCpuUs = 0.0, worstBlockCpuUs = 0.0;
    long worstBlockIndex = 0;
    double medianSilentBlockUs = 0.0; // blocks whose input was silent
    double medianLoudBlockUs = 0.0;
    double medianByHeldNotes[9] = {}; // by the number of notes held in eight-voice play
    std::vector<BlockContext> slowest; // the slowest blocks, slowest first
    BlockContext loudest;               // the block with the largest output
    float loudestParameters[19] = {};   // the parameters after that block
    ProcessMemory memoryAtStart;        // after the first 2 % of the run
    ProcessMemory memoryAtEnd;
    double audioSeconds = 0.0;
    double wallSeconds = 0.0;
};

class SoakStream {
public:
    SoakStream(PluginInstance& plugin, uint32_t seed, int blockSize, float outputBound);
    // Prints each block's input and output peaks and what preceded it for
    // blocks first..last of every run (a diagnostic of a figure).
    // Keeps at least `count` notes held (0..8): a released note is replaced
    // by a new one in the same block.
    void holdNotes(int count) { leastHeld = count; }
    void traceBlocks(long first, long last) {
        traceFirst = first;
        traceLast = last;
    }
    // Suspend, set the rate, resume; then stream `seconds` of audio time.
    SoakFigures run(double sampleRate, double seconds);

private:
    void automate(BlockContext& context);
    void sendMidi(BlockContext& context);
    void fillInput(long block, bool& silent);

    PluginInstance& plugin;
    std::mt19937 random;
    int blockSize;
    float outputBound;
    std::vector<float> inL, inR, outL, outR;
    std::vector<int> heldNotes;
    double phase = 0.0;
    double sampleRate = 44100.0;
    long traceFirst = -1, traceLast = -2;
    int leastHeld = 0;
};
