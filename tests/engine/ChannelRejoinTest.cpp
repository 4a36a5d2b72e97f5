// A channel that leaves and rejoins (the host hands fewer output buffers for
// a while) starts afresh: it plays nothing of what it held before it left.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/ParameterIndex.h"

namespace {

std::vector<float> noise(std::size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> x(count);
    for (float& v : x)
        v = uniform(generator);
    return x;
}

TEST(ChannelRejoin, StereoThenMonoThenStereoWithSilentInputIsSilent) {
    for (float mix : {1.0f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << "mix " << mix << ", noise seeds 31 and 32");
        auto engine = engineTest::preparedEngine(44100.0f);
        engine->storeParameter(parameterIndex::mix, mix);
        const int n = engine->bank->fftSize;
        const std::size_t loud = static_cast<std::size_t>(4 * n);
        engineTest::runBlock(*engine, {noise(loud, 31), noise(loud, 32)}, 2);
        // One output channel, with silence coming in, for longer than the
        // latency: nothing of the loud stretch is left for a channel that
        // kept running.
        const std::vector<float> quiet(256, 0.0f);
        for (int block = 0; block < 3 * n / 2 / 256; ++block)
            engineTest::runBlock(*engine, {quiet}, 1);
        const std::vector<float> silence(static_cast<std::size_t>(3 * n), 0.0f);
        const auto out = engineTest::runBlock(*engine, {silence, silence}, 2);
        float rightPeak = 0.0f;
        for (float v : out[1])
            rightPeak = std::max(rightPeak, std::fabs(v));
        EXPECT_EQ(rightPeak, 0.0f);
        // The left channel ran throughout: the last frames that held loud
        // input come out up to 2N after it, then silence.
        for (std::size_t t = static_cast<std::size_t>(n / 2); t < out[0].size(); ++t)
            ASSERT_EQ(out[0][t], 0.0f) << t;
    }
}

} // namespace
