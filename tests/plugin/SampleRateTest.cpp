// Sample rates, resume and processing as real hosts drive them, through the
// built module: latency by rate, scanners that never resume, rates a host
// should not send, resumes without suspends, varying block sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/plugin/PluginHarness.h"

namespace {

// Runs an impulse through the plug-in with Mix at 0 (dry only) and answers the
// frame at which it comes out, or -1.
int dryImpulseDelay(PluginUnderTest& plugin, int frames, int blockSize) {
    plugin.instance->setParameter(1, 0.0f);
    std::vector<float> in(blockSize), outL(blockSize), outR(blockSize);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    int found = -1;
    for (int done = 0; done < frames; done += blockSize) {
        std::fill(in.begin(), in.end(), 0.0f);
        if (done == 0)
            in[0] = 1.0f;
        plugin.instance->processReplacing(inputs, outputs, blockSize);
        for (int i = 0; i < blockSize; ++i) {
            if (std::fabs(outL[i]) > 0.5f && found < 0)
                found = done + i;
        }
    }
    return found;
}

bool allFinite(const std::vector<float>& v) {
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

TEST(PluginSampleRate, LatencyFollowsTheRateAtResume) {
    struct Case {
        float rate;
        int32_t latency;
    } cases[] = {{22050.0f, 2048}, {44100.0f, 2048}, {48000.0f, 2048}, {88200.0f, 4096},
                 {96000.0f, 4096}, {176400.0f, 8192}, {192000.0f, 8192}};
    PluginUnderTest plugin;
    for (const Case& c : cases) {
        plugin.resumeAt(c.rate);
        EXPECT_EQ(plugin.effect()->initialDelay, c.latency) << c.rate << " Hz";
    }
}

TEST(PluginSampleRate, ReportedLatencyIsTheDryPathDelay) {
    for (float rate : {44100.0f, 96000.0f}) {
        PluginUnderTest plugin;
        plugin.resumeAt(rate);
        int32_t latency = plugin.effect()->initialDelay;
        EXPECT_EQ(dryImpulseDelay(plugin, latency + 1024, 256), latency) << rate << " Hz";
    }
}

TEST(PluginSampleRate, RateOnlyTakesEffectAtResume) {
    PluginUnderTest plugin;
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    EXPECT_EQ(plugin.effect()->initialDelay, 2048);
    plugin.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(plugin.effect()->initialDelay, 4096);
}

TEST(PluginSampleRate, ResumeAtANewRateKeepsEveryParameter) {
    PluginUnderTest plugin;
    for (int i = 0; i < 19; ++i)
        plugin.instance->setParameter(i, 0.05f * static_cast<float>(i));
    plugin.resumeAt(96000.0f);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(plugin.instance->getParameter(i), 0.05f * static_cast<float>(i)) << "parameter " << i;
}

TEST(PluginSampleRate, UnusableRatesKeepThePreviousRate) {
    const float unusable[] = {0.0f, -0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float rate : unusable) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        PluginUnderTest plugin;
        plugin.resumeAt(96000.0f);
        plugin.resumeAt(rate);
        EXPECT_EQ(plugin.effect()->initialDelay, 4096);
        EXPECT_EQ(dryImpulseDelay(plugin, 4096 + 512, 512), 4096);
    }
}

TEST(PluginSampleRate, ScannerSequenceWithoutResume) {
    // Construct, rate 0, block size, open, query, close: never resumed.
    PluginUnderTest plugin;
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 0.0f);
    plugin.dispatch(effSetBlockSize, 0, 0);
    plugin.dispatch(effOpen);
    EXPECT_EQ(plugin.effect()->initialDelay, 2048);
    EXPECT_EQ(plugin.text(effGetProductString), "Sondrel");
    plugin.dispatch(effMainsChanged, 0, 0); // suspend with no resume before it
    plugin.instance->close();
}

TEST(PluginSampleRate, ProcessingBeforeAnyResumeAndWithChangingBlockSizes) {
    PluginUnderTest plugin;
    std::vector<float> in(2048, 0.25f), outL(2048, NAN), outR(2048, NAN);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    // The constructor has prepared the engine at 44100 Hz already.
    for (int frames : {1024, 768, 256, 1, 0, 2048, 17}) {
        std::fill(outL.begin(), outL.end(), NAN);
        plugin.instance->processReplacing(inputs, outputs, frames);
        for (int i = 0; i < frames; ++i)
            ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << frames << "-frame block, frame " << i;
    }
}

TEST(PluginSampleRate, HostOrdersSeenInTheField) {
    PluginUnderTest plugin;
    // Parameters before the program and the chunk.
    plugin.instance->setParameter(0, 0.75f);
    plugin.dispatch(effSetProgram, 0, 0);
    void* data = nullptr;
    intptr_t size = plugin.dispatch(effGetChunk, 1, 0, &data);
    std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    EXPECT_EQ(plugin.dispatch(effSetChunk, 1, size, saved.data()), 1);
    EXPECT_EQ(plugin.instance->getParameter(0), 0.75f);
    // Two resumes without a suspend, then a new rate between suspend and resume.
    plugin.dispatch(effMainsChanged, 0, 1);
    plugin.dispatch(effMainsChanged, 0, 1);
    plugin.process(2048, 1024);
    plugin.dispatch(effMainsChanged, 0, 0);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 88200.0f);
    plugin.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(plugin.effect()->initialDelay, 4096);
    // Block sizes that vary from call to call, and idle with no editor.
    for (int blockSize : {1024, 768, 256}) {
        plugin.dispatch(effEditIdle);
        plugin.process(blockSize, blockSize, 0.1f);
    }
    EXPECT_EQ(plugin.host.count(audioMasterWantMidi), 4) << "one at construction and one per resume";
}

TEST(PluginSampleRate, MonoBuffers) {
    PluginUnderTest plugin;
    plugin.instance->setParameter(1, 0.0f); // dry only
    const int frames = 4096;
    std::vector<float> in(frames, 0.0f), outL(frames, 0.0f), canary(frames, 7.0f);
    in[0] = 1.0f;
    // Same buffer twice on the inputs and null for the second output.
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), nullptr};
    plugin.instance->processReplacing(inputs, outputs, frames);
    EXPECT_EQ(outL[2048], 1.0f);
    // The same output buffer twice: written once, as one channel.
    float* sameOutputs[2] = {canary.data(), canary.data()};
    float* nullSecondInput[2] = {in.data(), nullptr};
    plugin.instance->processReplacing(nullSecondInput, sameOutputs, frames);
    EXPECT_TRUE(allFinite(canary));
}

} // namespace
