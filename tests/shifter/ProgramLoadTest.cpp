// Loading a program at the rate the engine already runs at only resets the
// voices: nothing is allocated, and the dry signal goes on without a gap.

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/AllocationCounter.h"
#include "SignalTools.h"
#include "engine/AudioEngine.h"
#include "engine/ParameterIndex.h"
#include "shifter/ShifterBank.h"

namespace {

// What the effect does on a program or chunk load (and at construction).
void loadProgram(AudioEngine& engine, float sampleRate)
{
    engine.prepare(0, sampleRate);
    engine.resetVoices();
}

std::vector<float> run(AudioEngine& engine, const std::vector<float>& x)
{
    std::vector<float> y(x.size());
    for (std::size_t t = 0; t < x.size(); t += 256) {
        const int frames = static_cast<int>(std::min<std::size_t>(256, x.size() - t));
        const float* in[1] = {x.data() + t};
        float* out[1] = {y.data() + t};
        engine.processBlock(in, out, 1, 1, frames);
    }
    return y;
}

TEST(ProgramLoad, AtTheSameRateAllocatesNothing)
{
    for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        AudioEngine engine;
        loadProgram(engine, rate);
        const int n = engine.bank->fftSize;
        const std::size_t before = allocationCounter::count();
        loadProgram(engine, rate);
        EXPECT_EQ(allocationCounter::count(), before);
        EXPECT_EQ(engine.bank->fftSize, n);
        // Another rate is another set-up.
        loadProgram(engine, rate == 44100.0f ? 96000.0f : 44100.0f);
        EXPECT_NE(engine.bank->fftSize, n);
    }
}

TEST(ProgramLoad, DrySignalPassesThroughWithoutAGap)
{
    const uint32_t seed = 1212;
    SCOPED_TRACE(testing::Message() << "noise seed " << seed);
    AudioEngine engine;
    engine.storeParameter(parameterIndex::mix, 0.0f); // dry only
    loadProgram(engine, 44100.0f);
    const std::size_t n = static_cast<std::size_t>(engine.bank->fftSize);
    const std::vector<float> x = testsignal::whiteNoise(6 * n, seed);
    const std::vector<float> first(x.begin(), x.begin() + 3 * n), second(x.begin() + 3 * n, x.end());
    std::vector<float> y = run(engine, first);
    loadProgram(engine, 44100.0f);
    const std::vector<float> after = run(engine, second);
    y.insert(y.end(), after.begin(), after.end());
    for (std::size_t t = n; t < x.size(); ++t) ASSERT_EQ(y[t], x[t - n]) << "sample " << t;
}

} // namespace
