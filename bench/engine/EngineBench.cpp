// The engine's own per-frame cost, without the spectral shifter: the wheel
// steps (both wheels with physics on), the voice list with eight fading
// voices, the block start and the silent path of processBlock. Each figure is
// given in ns per frame, as the worst block too, and as a ratio to a plain
// two-channel copy loop measured in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/AudioEngine.h"
#include "engine/FloatModeGuard.h"
#include "shifter/ShifterBank.h"

namespace {

constexpr int kBlock = 512;
double copyNsPerFrame = 0.0; // set by BM_CopyReference, which runs first

using Clock = std::chrono::steady_clock;

struct BlockTimes {
    double total = 0.0, worst = 0.0;
    int64_t blocks = 0;
    void add(Clock::duration d) {
        const double ns = std::chrono::duration<double, std::nano>(d).count();
        total += ns;
        worst = std::max(worst, ns);
        ++blocks;
    }
    void report(benchmark::State& state) const {
        const double mean = total / static_cast<double>(blocks * kBlock);
        state.counters["ns_per_frame"] = mean;
        state.counters["worst_block_ns_per_frame"] = worst / kBlock;
        if (copyNsPerFrame > 0.0)
            state.counters["x_copy"] = mean / copyNsPerFrame;
    }
};

void copyLoop(const std::vector<float>& in0, const std::vector<float>& in1, std::vector<float>& out0,
              std::vector<float>& out1) {
    for (int t = 0; t < kBlock; ++t) {
        out0[t] = in0[t];
        out1[t] = in1[t];
    }
    benchmark::ClobberMemory();
}

// physics: gravity 0.3 on both wheels (else 1.0, physics off);
// voices: eight fading voices in eight-voice mode (else constant mode).
std::unique_ptr<AudioEngine> busyEngine(bool physics = true, bool voices = true) {
    auto engine = std::make_unique<AudioEngine>();
    engine->prepare(0, 44100.0f);
    engine->parkWheels();
    engine->storeParameter(11, voices ? 0.0f : 1.0f);
    for (int i : {4, 15})
        engine->storeParameter(i, physics ? 0.3f : 1.0f);
    engine->storeParameter(0, 0.9f);
    engine->storeParameter(12, 0.1f);
    for (int note = 60; note < 68; ++note)
        engine->noteOn(note);
    return engine;
}

void BM_CopyReference(benchmark::State& state) {
    std::vector<float> in0(kBlock, 0.25f), in1(kBlock, -0.25f), out0(kBlock), out1(kBlock);
    BlockTimes times;
    for (auto _ : state) {
        const auto start = Clock::now();
        copyLoop(in0, in1, out0, out1);
        times.add(Clock::now() - start);
    }
    times.report(state);
    copyNsPerFrame = times.total / static_cast<double>(times.blocks * kBlock);
}

// What processBlock does per frame besides the bank: two wheel steps and the
// voice list, the semitone settings, the dry delay and the mix.
// Arguments: physics on (1) or off (0), eight voices (1) or constant mode (0).
void BM_WheelsAndVoiceList(benchmark::State& state) {
    auto engine = busyEngine(state.range(0) != 0, state.range(1) != 0);
    FloatModeGuard floatMode;
    engine->applyChangedParameters();
    BlockTimes times;
    int frame = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int t = 0; t < kBlock; ++t) {
            engine->stepPitchWheel();
            engine->stepFormantWheel();
            engine->advanceVoiceList();
            benchmark::DoNotOptimize(engine->pitchPosition);
        }
        times.add(Clock::now() - start);
        // Keep the voices and the wheels busy: release and replay every few blocks.
        if (++frame % 64 == 0) {
            for (int note = 60; note < 68; ++note)
                engine->noteOff(note);
        } else if (frame % 64 == 32) {
            for (int note = 60; note < 68; ++note)
                engine->noteOn(note);
            engine->storeParameter(0, frame % 128 == 32 ? 0.1f : 0.9f);
            engine->applyChangedParameters();
        }
    }
    times.report(state);
}

// processBlock with the bank made unready: block start, the floating-point
// guard, the rebuild guard and the silent frames.
void BM_ProcessBlockBankNotReady(benchmark::State& state) {
    auto engine = busyEngine();
    engine->bank->ready = false;
    std::vector<float> in0(kBlock, 0.25f), in1(kBlock, -0.25f), out0(kBlock), out1(kBlock);
    const float* in[2] = {in0.data(), in1.data()};
    float* out[2] = {out0.data(), out1.data()};
    BlockTimes times;
    for (auto _ : state) {
        engine->storeParameter(0, 0.7f); // one pending change per block, as under automation
        const auto start = Clock::now();
        engine->processBlock(in, out, 2, 2, kBlock);
        benchmark::ClobberMemory();
        times.add(Clock::now() - start);
    }
    engine->bank->ready = true;
    times.report(state);
}

// The whole block with the real bank, constant mode: for scale only, it is
// almost all the shifter's cost.
void BM_ProcessBlockWithBank(benchmark::State& state) {
    auto engine = std::make_unique<AudioEngine>();
    engine->prepare(0, 44100.0f);
    engine->parkWheels();
    if (!engine->bank->ready) {
        state.SkipWithError("the bank is not ready after prepare");
        return;
    }
    std::vector<float> in0(kBlock), in1(kBlock), out0(kBlock), out1(kBlock);
    for (int t = 0; t < kBlock; ++t) {
        in0[t] = 0.5f * static_cast<float>((t * 7919) % 1000) / 1000.0f - 0.25f;
        in1[t] = -in0[t];
    }
    const float* in[2] = {in0.data(), in1.data()};
    float* out[2] = {out0.data(), out1.data()};
    BlockTimes times;
    for (auto _ : state) {
        const auto start = Clock::now();
        engine->processBlock(in, out, 2, 2, kBlock);
        benchmark::ClobberMemory();
        times.add(Clock::now() - start);
    }
    times.report(state);
}

} // namespace

BENCHMARK(BM_CopyReference);
BENCHMARK(BM_WheelsAndVoiceList)->ArgNames({"physics", "voices"})->Args({1, 1})->Args({0, 1})->Args({1, 0})->Args({0, 0});
BENCHMARK(BM_ProcessBlockBankNotReady);
BENCHMARK(BM_ProcessBlockWithBank);

// The copy reference runs first and sets the figure every ratio uses.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
