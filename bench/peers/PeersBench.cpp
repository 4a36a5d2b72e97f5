// The shifter beside other real-time pitch shifters, in one run: Rubber
// Band's real-time stretcher (engines R2 and R3, formants shifted and
// preserved) and SoundTouch at +7, -5 and +12 semitones, and Sondrel's engine
// with one voice (formants shifted and preserved) and with eight MIDI voices.
// Every row processes the same stereo 44.1 kHz material in 256-frame blocks;
// the figure is the thread's CPU seconds per second of audio, the median (and
// the fastest) of several rounds that visit the rows in turn, so that all
// rows see the same state of a shared machine. The ratios against the goals,
// of the medians and of the fastest rounds, close the table.
//
// sondrel-peers [--seconds S] [--rounds R] [--only TEXT]
// (--only keeps the rows whose name contains TEXT, for profiling one row.)

#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/AudioEngine.h"
#include "engine/ParameterIndex.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 256;
constexpr double kWarmUpSeconds = 0.5; // not timed: start-up latencies and fades

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Stereo material: chords of sawtooth-like tones that change every half
// second, different in each channel, over a little noise.
struct Material {
    std::vector<float> left, right;
    explicit Material(std::size_t frames) : left(frames), right(frames)
    {
        std::mt19937 random(20261218u);
        std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
        const double roots[] = {110.0, 146.8, 130.8, 164.8, 98.0, 123.5};
        for (std::size_t t = 0; t < frames; ++t) {
            const double root = roots[(t / (kRate / 2)) % 6];
            const double time = static_cast<double>(t) / kRate;
            double l = 0.0, r = 0.0;
            for (int h = 1; h <= 12; ++h) {
                l += std::sin(2.0 * M_PI * root * h * time) / h;
                r += std::sin(2.0 * M_PI * root * 1.5 * h * time + 0.3 * h) / h;
            }
            left[t] = static_cast<float>(0.2 * l) + noise(random);
            right[t] = static_cast<float>(0.2 * r) + noise(random);
        }
    }
};

// Processes one block of stereo audio (in place of output buffers).
using BlockProcessor = std::function<void(const float* left, const float* right, float* outLeft, float* outRight)>;

struct Row {
    std::string name;
    std::function<BlockProcessor()> make; // a fresh instance per round
    std::vector<double> costs;             // CPU seconds per audio second, per round
    double median() const
    {
        std::vector<double> c = costs;
        std::sort(c.begin(), c.end());
        return c.empty() ? 0.0 : c[c.size() / 2];
    }
    // The least disturbed round: other work on a shared machine only ever
    // adds CPU time (caches, a busy sibling thread of the core).
    double least() const { return costs.empty() ? 0.0 : *std::min_element(costs.begin(), costs.end()); }
};

double runOnce(const Row& row, const Material& m, double seconds)
{
    BlockProcessor process = row.make();
    std::vector<float> outL(kBlock), outR(kBlock);
    const std::size_t warm = static_cast<std::size_t>(kWarmUpSeconds * kRate) / kBlock * kBlock;
    const std::size_t total = warm + static_cast<std::size_t>(seconds * kRate) / kBlock * kBlock;
    double start = 0.0;
    float sink = 0.0f;
    for (std::size_t t = 0; t < total; t += kBlock) {
        if (t == warm) start = threadSeconds();
        const std::size_t at = t % (m.left.size() - kBlock);
        process(&m.left[at], &m.right[at], outL.data(), outR.data());
        sink += outL[0] + outR[kBlock - 1];
    }
    const double used = threadSeconds() - start;
    if (sink == 12345.0f) std::printf(" "); // keeps the output alive
    return used / (static_cast<double>(total - warm) / kRate);
}

BlockProcessor rubberBand(bool finer, bool formants, double semitones)
{
    using RubberBand::RubberBandStretcher;
    RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessRealTime |
                                           (finer ? RubberBandStretcher::OptionEngineFiner
                                                  : RubberBandStretcher::OptionEngineFaster) |
                                           (formants ? RubberBandStretcher::OptionFormantPreserved
                                                     : RubberBandStretcher::OptionFormantShifted);
    auto stretcher = std::make_shared<RubberBandStretcher>(kRate, 2, options, 1.0, std::pow(2.0, semitones / 12.0));
    stretcher->setMaxProcessSize(kBlock);
    return [stretcher](const float* l, const float* r, float* ol, float* orr) {
        const float* in[2] = {l, r};
        stretcher->process(in, kBlock, false);
        float* out[2] = {ol, orr};
        int available = stretcher->available();
        while (available > 0) { // take everything, keep the last block's worth
            const int take = std::min(available, kBlock);
            stretcher->retrieve(out, static_cast<std::size_t>(take));
            available -= take;
        }
    };
}

BlockProcessor soundTouch(double semitones)
{
    auto touch = std::make_shared<soundtouch::SoundTouch>();
    touch->setSampleRate(kRate);
    touch->setChannels(2);
    touch->setPitchSemiTones(semitones);
    auto interleaved = std::make_shared<std::vector<float>>(2 * kBlock);
    return [touch, interleaved](const float* l, const float* r, float* ol, float* orr) {
        float* x = interleaved->data();
        for (int t = 0; t < kBlock; ++t) {
            x[2 * t] = l[t];
            x[2 * t + 1] = r[t];
        }
        touch->putSamples(x, kBlock);
        unsigned got;
        while ((got = touch->receiveSamples(x, kBlock)) > 0) {
            for (unsigned t = 0; t < got; ++t) {
                ol[t] = x[2 * t];
                orr[t] = x[2 * t + 1];
            }
        }
    };
}

// Sondrel's engine as the plug-in runs it: the pitch wheel (48-semitone
// span, not snapped, no glide) in constant mode, or eight held notes.
BlockProcessor sondrel(double semitones, bool formants, bool eightVoices)
{
    auto engine = std::make_shared<AudioEngine>();
    engine->prepare(0, static_cast<float>(kRate));
    engine->storeParameter(parameterIndex::range, 6.0f / 7.0f);
    engine->storeParameter(parameterIndex::snap, 0.0f);
    engine->storeParameter(parameterIndex::smooth, 0.0f);
    engine->storeParameter(parameterIndex::pitchWheel, static_cast<float>(0.5 + semitones / 48.0));
    engine->storeParameter(parameterIndex::preserveFormants, formants ? 1.0f : 0.0f);
    engine->storeParameter(parameterIndex::constantOn, eightVoices ? 0.0f : 1.0f);
    float nothing[1] = {0.0f};
    const float* noInput[2] = {nothing, nothing};
    float* noOutput[2] = {nothing, nothing};
    engine->processBlock(noInput, noOutput, 2, 2, 0);
    engine->parkWheels();
    if (eightVoices)
        for (int offset : {-12, -5, -3, 0, 4, 7, 9, 12}) engine->noteOn(60 + offset);
    return [engine](const float* l, const float* r, float* ol, float* orr) {
        const float* in[2] = {l, r};
        float* out[2] = {ol, orr};
        engine->processBlock(in, out, 2, 2, kBlock);
    };
}

} // namespace

int main(int argc, char** argv)
{
    // Many short rounds: on a shared machine a burst of other work then
    // lands in a few rounds of a row, which the median leaves out.
    double seconds = 3.0;
    int rounds = 9;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
    }
    const Material material(static_cast<std::size_t>(12 * kRate));
    const double shifts[] = {7.0, -5.0, 12.0};

    std::vector<Row> rows;
    for (double s : shifts) {
        char label[64];
        auto add = [&](const char* what, std::function<BlockProcessor()> make) {
            std::snprintf(label, sizeof label, "%s, %+g", what, s);
            rows.push_back({label, std::move(make), {}});
        };
        add("Rubber Band R2", [s] { return rubberBand(false, false, s); });
        add("Rubber Band R2 formants", [s] { return rubberBand(false, true, s); });
        add("Rubber Band R3", [s] { return rubberBand(true, false, s); });
        add("Rubber Band R3 formants", [s] { return rubberBand(true, true, s); });
        add("SoundTouch", [s] { return soundTouch(s); });
        add("Sondrel one voice", [s] { return sondrel(s, false, false); });
        add("Sondrel one voice formants", [s] { return sondrel(s, true, false); });
    }
    rows.push_back({"Sondrel eight MIDI voices", [] { return sondrel(0.0, false, true); }, {}});
    rows.push_back({"Sondrel eight MIDI voices formants", [] { return sondrel(0.0, true, true); }, {}});

    if (!only.empty())
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Row& row) { return row.name.find(only) == std::string::npos; }),
                   rows.end());

    std::printf("sondrel-peers: %g s of stereo 44.1 kHz audio per row, %d-frame blocks, %d rounds\n", seconds, kBlock,
                rounds);
    for (int round = 0; round < rounds; ++round)
        for (Row& row : rows) row.costs.push_back(runOnce(row, material, seconds));

    std::printf("\n| work | CPU s per audio s (median) | least (fastest round) | spread over rounds |\n"
                "|---|---|---|---|\n");
    for (const Row& row : rows) {
        const auto [lo, hi] = std::minmax_element(row.costs.begin(), row.costs.end());
        std::printf("| %s | %.4f | %.4f | %.4f .. %.4f |\n", row.name.c_str(), row.median(), row.least(), *lo, *hi);
    }
    const auto ratioTable = [&](const char* title, double (Row::*figure)() const) {
        auto cost = [&](const std::string& name) {
            for (const Row& row : rows)
                if (row.name == name) return (row.*figure)();
            return 0.0;
        };
        std::printf("\n%s\n\n| shift | one voice formants / R2 formants (goal <= 1/6 = 0.167) | / R3 formants (goal "
                    "<= 1/15 = 0.067) | one voice / R2 | one voice / SoundTouch | eight voices / R2 formants (goal <= "
                    "1) | eight voices formants / R2 formants |\n|---|---|---|---|---|---|---|\n",
                    title);
        for (double s : shifts) {
            char k[16];
            std::snprintf(k, sizeof k, ", %+g", s);
            const double r2f = cost(std::string("Rubber Band R2 formants") + k);
            const double r3f = cost(std::string("Rubber Band R3 formants") + k);
            const double one = cost(std::string("Sondrel one voice") + k);
            const double oneF = cost(std::string("Sondrel one voice formants") + k);
            std::printf("| %+g | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n", s, oneF / r2f, oneF / r3f,
                        one / cost(std::string("Rubber Band R2") + k), one / cost(std::string("SoundTouch") + k),
                        cost("Sondrel eight MIDI voices") / r2f, cost("Sondrel eight MIDI voices formants") / r2f);
        }
    };
    ratioTable("Ratios of the medians:", &Row::median);
    ratioTable("Ratios of the fastest rounds:", &Row::least);
    return 0;
}
