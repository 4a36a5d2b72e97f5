// Forward transform time per call at the shifter's sizes, for the SSE and
// the portable bodies, against FFTW's single-precision Hartley transform
// (FFTW_DHT, measured plan) and its real-to-complex transform of the same
// size, and a textbook radix-2 complex FFT of the same number of floats.
// Each call is timed on its own (fresh input copied outside the timed part),
// so the mean and the worst call are both reported; a table of ratios to the
// reference closes the run.

#include "bench/fht/ReferenceFft.h"

#include "shifter/AlignedAlloc.h"
#include "shifter/Fht.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

// An aligned frame of n floats and a fixed random source to refill it from.
struct Frame {
    explicit Frame(int32_t n) : size(n), data(alignedArray<float>(static_cast<std::size_t>(n))), source(n)
    {
        std::mt19937 generator(1234u);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        for (float& s : source) s = uniform(generator);
    }
    ~Frame() { alignedFree(data); }
    void refill() { std::memcpy(data, source.data(), sizeof(float) * static_cast<std::size_t>(size)); }
    int32_t size;
    float* data;
    std::vector<float> source;
};

template <typename Run>
void timeEachCall(benchmark::State& state, Frame& frame, Run run)
{
    double worst = 0.0;
    for (auto _ : state) {
        frame.refill();
        const auto start = std::chrono::steady_clock::now();
        run(frame.data);
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ns"] = worst * 1e9;
}

void BM_FhtForward(benchmark::State& state)
{
    Fht fht;
    if (!fht.init(static_cast<int32_t>(state.range(0)))) return state.SkipWithError("init failed");
    Frame frame(fht.size);
    timeEachCall(state, frame, [&](float* d) { fht.forward(d); });
}

void BM_FhtPortableTransform(benchmark::State& state)
{
    Fht fht;
    if (!fht.init(static_cast<int32_t>(state.range(0)))) return state.SkipWithError("init failed");
    Frame frame(fht.size);
    timeEachCall(state, frame, [&](float* d) { fht.transformPortable(d); });
}

void BM_FhtSseTransform(benchmark::State& state)
{
    Fht fht;
    if (!fht.init(static_cast<int32_t>(state.range(0)))) return state.SkipWithError("init failed");
    Frame frame(fht.size);
    timeEachCall(state, frame, [&](float* d) { fht.transformSse(d); });
}

void BM_FhtAvxTransform(benchmark::State& state)
{
    Fht fht;
    if (!fht.init(static_cast<int32_t>(state.range(0)))) return state.SkipWithError("init failed");
    Frame frame(fht.size);
    timeEachCall(state, frame, [&](float* d) { fht.transformAvx(d); });
}

// The synthesis low band's inverse: 37 bins (500 to 800 Hz at 44.1 kHz and
// N = 2048) and the Nyquist value.
void BM_FhtInverseLowBins(benchmark::State& state)
{
    Fht fht;
    if (!fht.init(static_cast<int32_t>(state.range(0)))) return state.SkipWithError("init failed");
    Frame frame(fht.size);
    timeEachCall(state, frame, [&](float* d) { fht.inverseLowBins(d, 37); });
}

void BM_ReferenceComplexFft(benchmark::State& state)
{
    const auto n = static_cast<int32_t>(state.range(0));
    ReferenceFft reference(n);
    Frame frame(n);
    timeEachCall(state, frame, [&](float* d) { reference.forward(d); });
}

// FFTW plans are made once per size with FFTW_MEASURE, outside the timing,
// and run out of place into a buffer of their own.
enum class FftwKind { hartley, realToComplex };

void timeFftw(benchmark::State& state, FftwKind kind)
{
    const auto n = static_cast<int32_t>(state.range(0));
    Frame frame(n);
    auto* out = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<std::size_t>(n + 2)));
    float* in = frame.data;
    fftwf_plan plan = kind == FftwKind::hartley
                          ? fftwf_plan_r2r_1d(n, in, out, FFTW_DHT, FFTW_MEASURE)
                          : fftwf_plan_dft_r2c_1d(n, in, reinterpret_cast<fftwf_complex*>(out), FFTW_MEASURE);
    if (plan == nullptr) {
        fftwf_free(out);
        return state.SkipWithError("no FFTW plan");
    }
    timeEachCall(state, frame, [&](float*) { fftwf_execute(plan); });
    fftwf_destroy_plan(plan);
    fftwf_free(out);
}

void BM_FftwDht(benchmark::State& state) { timeFftw(state, FftwKind::hartley); }
void BM_FftwRealToComplex(benchmark::State& state) { timeFftw(state, FftwKind::realToComplex); }

#define SIZES ->Arg(2048)->Arg(4096)->Arg(8192)->UseManualTime()->Unit(benchmark::kNanosecond)
BENCHMARK(BM_FftwDht) SIZES;
BENCHMARK(BM_FftwRealToComplex) SIZES;
BENCHMARK(BM_ReferenceComplexFft) SIZES;
BENCHMARK(BM_FhtForward) SIZES;
BENCHMARK(BM_FhtSseTransform) SIZES;
BENCHMARK(BM_FhtAvxTransform) SIZES;
BENCHMARK(BM_FhtInverseLowBins) SIZES;
BENCHMARK(BM_FhtPortableTransform) SIZES;

// Console output as usual, plus the mean time of every run kept by name for
// the closing ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With --benchmark_repetitions the median of the repetitions wins.
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                meanNs[name] = run.GetAdjustedRealTime();
                medians.insert(name);
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians.count(name)) {
                meanNs[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const
    {
        std::printf("\nns per call (mean; median of the repetitions if repeated), and ratio to\n"
                    "FFTW's Hartley transform of the same size:\n");
        for (const char* size : {"2048", "4096", "8192"}) {
            const auto find = [&](const std::string& name) {
                const auto it = meanNs.find(name + "/" + size + "/manual_time");
                return it == meanNs.end() ? 0.0 : it->second;
            };
            const double reference = find("BM_FftwDht");
            if (reference <= 0.0) continue;
            for (const char* name : {"BM_FhtForward", "BM_FhtSseTransform", "BM_FhtAvxTransform",
                                     "BM_FhtInverseLowBins", "BM_FhtPortableTransform",
                                     "BM_FftwRealToComplex", "BM_ReferenceComplexFft"}) {
                const double ns = find(name);
                std::printf("  N=%-5s %-24s %9.0f ns  %5.2f x FFTW DHT (%.0f ns)\n", size, name, ns, ns / reference,
                            reference);
            }
        }
    }

private:
    std::map<std::string, double> meanNs;
    std::set<std::string> medians;
};

} // namespace

int main(int argc, char** argv)
{
#if defined(__SSE__)
    // As in the audio routine: flush-to-zero and denormals-are-zero.
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
