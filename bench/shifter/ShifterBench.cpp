// Cost of the shifter bank per stereo sample frame at 44.1 kHz: one voice
// (constant mode, +7 semitones) and eight voices (voice list, offsets -4 .. +3),
// with and without formant preservation, against the dry delay lines alone
// (the reference of the same run). Counters: ns per frame (mean over the
// run), the worst 256-frame block in ns per frame, the real-time factor
// (seconds of audio per second of processing), the CPU seconds per second of
// audio, and that cost in units of one FFTW Hartley transform of 2048 floats
// timed between the blocks of the same run (a yardstick that carries across
// machines).

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "shifter/DelayLine.h"
#include "shifter/ShifterBank.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr int kBlock = 256;
constexpr int kSignalFrames = 1 << 16;

std::vector<float> noise(uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> x(kSignalFrames);
    for (float& v : x) v = uniform(generator);
    return x;
}

// One out-of-place FFTW_DHT of 2048 floats with a measured plan: the
// yardstick, timed after every block of the run it measures so that both
// see the same state of a shared, noisy machine.
class DhtYardstick {
public:
    DhtYardstick()
        : in(static_cast<float*>(fftwf_malloc(sizeof(float) * kSize))),
          out(static_cast<float*>(fftwf_malloc(sizeof(float) * kSize))),
          plan(fftwf_plan_r2r_1d(kSize, in, out, FFTW_DHT, FFTW_MEASURE))
    {
        const std::vector<float> source = noise(3);
        std::copy(source.begin(), source.begin() + kSize, in);
    }
    ~DhtYardstick()
    {
        fftwf_destroy_plan(plan);
        fftwf_free(out);
        fftwf_free(in);
    }
    // The first call brings the plan's data back into the cache; the second,
    // warm like a transform in a tight loop, is timed.
    double timeOneCallNs() const
    {
        fftwf_execute(plan);
        const auto start = std::chrono::steady_clock::now();
        fftwf_execute(plan);
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }

private:
    static constexpr int kSize = 2048;
    float* in;
    float* out;
    fftwf_plan plan;
};

enum class Work { dryDelay, oneVoice, eightVoices };

void configure(ShifterBank& bank, BankControl& control, Work work, bool preserve)
{
    bank.setSampleRate(kRate);
    control.preserveFormants = preserve;
    control.pitchSemitones = 7.0f;
    control.formantSemitones = 0.0f;
    if (work == Work::eightVoices) {
        control.singleVoice = false;
        control.voiceCount = kBankVoices;
        for (int v = 0; v < kBankVoices; ++v) {
            control.voices[v].gain = 0.125f;
            control.voices[v].semitoneOffset = static_cast<float>(v - 4);
        }
    } else {
        control.singleVoice = true;
    }
}

void run(benchmark::State& state, Work work, bool preserve)
{
    ShifterBank bank;
    BankControl control;
    configure(bank, control, work, preserve);
    DelayLine dryDelay[2];
    for (DelayLine& line : dryDelay) line.resize(bank.fftSize);
    const std::vector<float> left = noise(1), right = noise(2);
    std::size_t t = 0;
    const DhtYardstick yardstick;
    double worstNsPerFrame = 0.0, totalNs = 0.0, yardstickNs = 0.0;
    float sink = 0.0f;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlock; ++i, t = (t + 1) % kSignalFrames) {
            const float in[2] = {left[t], right[t]};
            float out[2] = {0.0f, 0.0f};
            if (work != Work::dryDelay) bank.processFrame(control, in, out, 2);
            dryDelay[0].step(in[0]);
            dryDelay[1].step(in[1]);
            sink += out[0] + out[1] + dryDelay[0].output + dryDelay[1].output;
        }
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        worstNsPerFrame = std::max(worstNsPerFrame, ns / kBlock);
        totalNs += ns;
        yardstickNs += yardstick.timeOneCallNs();
    }
    benchmark::DoNotOptimize(sink);
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["ns_per_frame"] = totalNs / frames;
    state.counters["worst_block_ns_per_frame"] = worstNsPerFrame;
    const double cpuPerAudioSecond = (totalNs * 1e-9) / (frames / kRate);
    state.counters["realtime_factor"] = 1.0 / cpuPerAudioSecond;
    state.counters["cpu_s_per_audio_s"] = cpuPerAudioSecond;
    const double dhtNs = yardstickNs / static_cast<double>(state.iterations());
    state.counters["dht2048_ns"] = dhtNs;
    state.counters["dht2048_per_audio_s"] = cpuPerAudioSecond / (dhtNs * 1e-9);
}

void BM_DryDelayReference(benchmark::State& state) { run(state, Work::dryDelay, false); }
void BM_OneVoice(benchmark::State& state) { run(state, Work::oneVoice, false); }
void BM_OneVoicePreserveFormants(benchmark::State& state) { run(state, Work::oneVoice, true); }
void BM_EightVoices(benchmark::State& state) { run(state, Work::eightVoices, false); }
void BM_EightVoicesPreserveFormants(benchmark::State& state) { run(state, Work::eightVoices, true); }

// Enough blocks that every run covers many analysis and synthesis steps.
BENCHMARK(BM_DryDelayReference)->MinTime(0.5);
BENCHMARK(BM_OneVoice)->MinTime(0.5);
BENCHMARK(BM_OneVoicePreserveFormants)->MinTime(0.5);
BENCHMARK(BM_EightVoices)->MinTime(0.5);
BENCHMARK(BM_EightVoicesPreserveFormants)->MinTime(0.5);

} // namespace
