// sondrel-soak [--seconds-per-rate S] [--rate HZ] [--block N] [--seed K] [--module PATH]
//              [--trace FIRST-LAST] [--hold NOTES]
// Streams S seconds of audio (default 900: an hour over the four rates)
// through one instance of the plug-in at 44.1, 48, 96 and 192 kHz (or only
// at the --rate given), with at least NOTES notes held (default 0), and
// prints per
// rate: blocks, output faults, the largest output, block times (median,
// 99.9th percentile, worst, worst/median, worst over the block's own
// duration, silent and loud medians) and the
// process memory at the start and the end. Exits 1 on any non-finite or
// unbounded sample or when the resident set grew by more than 8 MiB within
// a rate (measured from 2 % into each rate's run to its end).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/soak/ProcessMemory.h"
#include "tools/soak/SoakStream.h"

namespace {

// Inputs stay within -1..1; one voice's formant correction is bounded to
// +12 dB over its input and eight voices add, so the output stays below
// about 32 and this bound only catches what is plainly broken (see
// fuzz/FuzzedPlugin.h).
constexpr float kOutputBound = 1024.0f;
constexpr long kAllowedGrowthKiB = 8 * 1024;

intptr_t plainHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

constexpr const char* kUsage =
    "usage: sondrel-soak [--seconds-per-rate S] [--rate HZ] [--block N] [--seed K] [--module PATH]\n"
    "                    [--trace FIRST-LAST] [--hold NOTES]\n"
    "Streams S seconds of audio per rate (default 900) through one instance of the plug-in\n"
    "(default: this build's module) at 44.1, 48, 96 and 192 kHz, or only at --rate, with random\n"
    "automation, MIDI notes (at least NOTES held, 0 to 8, default 0) and pitch bend, in blocks\n"
    "of N frames (default 512), random stream seed K. --trace prints the blocks FIRST..LAST.\n"
    "Prints output faults, block times and memory per rate.\n"
    "Exit status: 0 passed, 1 bad output or memory growth, 2 bad arguments or no plug-in.\n";

struct Options {
    double seconds = 900.0;
    int hold = 0;
    int blockSize = 512;
    uint32_t seed = 20261218u;
    std::string module = SONDREL_PLUGIN_FILE;
    std::vector<double> rates = {44100.0, 48000.0, 96000.0, 192000.0};
    long traceFirst = -1, traceLast = -2;
    bool help = false;
};

// A whole argument as a number, or false.
bool wholeNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// Fills `o`; on a bad command line writes one line to `error`.
bool parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            o.help = true;
            return true;
        }
        static const char* const kValued[] = {"--seconds-per-rate", "--rate",   "--block", "--seed",
                                              "--trace",            "--module", "--hold"};
        bool known = false;
        for (const char* name : kValued)
            known = known || option == name;
        if (!known) {
            error = "unknown option " + option;
            return false;
        }
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        double number = 0.0;
        const bool zeroAllowed = option == "--seed" || option == "--hold";
        if (option == "--module") {
            o.module = value;
        } else if (option == "--trace") {
            char tail = '\0';
            if (std::sscanf(value, "%ld-%ld%c", &o.traceFirst, &o.traceLast, &tail) != 2) {
                error = "bad value for --trace: '" + std::string(value) + "' (FIRST-LAST)";
                return false;
            }
        } else if (!wholeNumber(value, number) || !(number > 0.0 || (zeroAllowed && number == 0.0)) ||
                   (option != "--seconds-per-rate" && option != "--rate" && number != static_cast<long>(number)) ||
                   (option == "--block" && number > 1 << 20) || (option == "--seed" && number > 4294967295.0) ||
                   (option == "--hold" && number > 8)) {
            error = "bad value for " + option + ": '" + value + "'";
            return false;
        } else if (option == "--seconds-per-rate") {
            o.seconds = number;
        } else if (option == "--rate") {
            o.rates = {number};
        } else if (option == "--block") {
            o.blockSize = static_cast<int>(number);
        } else if (option == "--hold") {
            o.hold = static_cast<int>(number);
        } else {
            o.seed = static_cast<uint32_t>(number);
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string argumentError;
    if (!parse(argc, argv, o, argumentError)) {
        std::fprintf(stderr, "sondrel-soak: %s (see --help)\n", argumentError.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const double seconds = o.seconds;
    const int hold = o.hold;
    const int blockSize = o.blockSize;
    const uint32_t seed = o.seed;
    const std::string& module = o.module;
    const std::vector<double>& rates = o.rates;
    const long traceFirst = o.traceFirst, traceLast = o.traceLast;

    std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress shows while a long run goes on
    std::string error;
    auto library = PluginLibrary::open(module, error);
    if (!library) {
        std::fprintf(stderr, "sondrel-soak: %s\n", error.c_str());
        return 2;
    }
    auto plugin = library->instantiate(plainHost, error);
    if (!plugin) {
        std::fprintf(stderr, "sondrel-soak: %s\n", error.c_str());
        return 2;
    }

    std::printf("sondrel-soak: %s, seed %u, block %d, %.0f s of audio per rate\n", module.c_str(), seed,
                blockSize, seconds);
    SoakStream stream(*plugin, seed, blockSize, kOutputBound);
    stream.traceBlocks(traceFirst, traceLast);
    stream.holdNotes(hold);
    bool failed = false;
    const ProcessMemory atStart = readProcessMemory();
    std::printf("memory at start: peak %ld KiB, resident %ld KiB\n", atStart.peakKiB, atStart.residentKiB);
    for (double rate : rates) {
        const SoakFigures f = stream.run(rate, seconds);
        const ProcessMemory& before = f.memoryAtStart;
        const ProcessMemory& after = f.memoryAtEnd;
        std::printf("%.0f Hz: %ld blocks (%.0f s of audio in %.1f s, %.1fx real time)\n", f.sampleRate, f.blocks,
                    f.audioSeconds, f.wallSeconds, f.audioSeconds / f.wallSeconds);
        std::printf("  output: %ld bad samples, largest |output| %.4f, hash %016llx\n", f.badSamples, f.largestOutput,
                    static_cast<unsigned long long>(f.outputHash));
        std::printf("  block time: median %.1f us, 99.9%% %.1f us, worst %.1f us (block %ld), worst/median %.1f\n",
                    f.medianBlockUs, f.p999BlockUs, f.worstBlockUs, f.worstBlockIndex,
                    f.worstBlockUs / f.medianBlockUs);
        const double blockUs = 1e6 * blockSize / f.sampleRate;
        std::printf("  block duration %.1f us: median %.3f, 99.9%% %.3f, worst %.3f of it\n", blockUs,
                    f.medianBlockUs / blockUs, f.p999BlockUs / blockUs, f.worstBlockUs / blockUs);
        std::printf("  thread CPU time per block: median %.1f us, 99.9%% %.1f us, worst %.1f us (%.3f of the duration)\n",
                    f.medianBlockCpuUs, f.p999BlockCpuUs, f.worstBlockCpuUs, f.worstBlockCpuUs / blockUs);
        std::printf("  median block time: silent input %.1f us, loud input %.1f us\n", f.medianSilentBlockUs,
                    f.medianLoudBlockUs);
        std::printf("  median block time by notes held:");
        for (int n = 0; n <= 8; ++n)
            std::printf(" %d: %.0f us%s", n, f.medianByHeldNotes[n], n < 8 ? "," : "\n");
        for (const BlockContext& c : f.slowest) {
            std::printf("  slow block %ld: %.0f us, %d notes held%s%s%s%s, parameters set:", c.index, c.microseconds,
                        c.heldNotes, c.noteOn ? ", note-on" : "", c.noteOff ? ", note-off" : "",
                        c.pitchBend ? ", pitch bend" : "", c.silent ? ", silent input" : "");
            for (int i = 0; i < 20; ++i)
                if (c.parameters & (1u << i))
                    std::printf(" %d", i);
            std::printf("\n");
        }
        const BlockContext& l = f.loudest;
        std::printf("  loudest block %ld: %d notes held%s, parameters after it:", l.index, l.heldNotes,
                    l.silent ? ", silent input" : "");
        for (float v : f.loudestParameters)
            std::printf(" %.4g", v);
        std::printf("\n");
        std::printf("  memory: peak %ld -> %ld KiB, resident %ld -> %ld KiB\n", before.peakKiB, after.peakKiB,
                    before.residentKiB, after.residentKiB);
        if (f.badSamples > 0 || after.residentKiB - before.residentKiB > kAllowedGrowthKiB)
            failed = true;
    }
    const ProcessMemory atEnd = readProcessMemory();
    std::printf("memory at end: peak %ld KiB, resident %ld KiB\n", atEnd.peakKiB, atEnd.residentKiB);
    plugin.reset();
    std::printf("%s\n", failed ? "sondrel-soak: FAILED" : "sondrel-soak: passed");
    return failed ? 1 : 0;
}
