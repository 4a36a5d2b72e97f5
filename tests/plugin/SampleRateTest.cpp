// Sample rates, resume and processing as real hosts drive them, through the
// built module: latency by rate, scanners that never resume, rates a host
// should not send, resumes without suspends, varying block sizes.
#include <gtest/gtest.h>

#include <algorithm>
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

// A sine through one instance, block by block, keeping its phase between calls.
struct SineRun {
    PluginUnderTest& plugin;
    float sampleRate;
    double frequency;
    double phase = 0.0;
    std::vector<float> output; // left channel of everything processed

    void process(int frames, int blockSize = 512) {
        std::vector<float> in(blockSize), outL(blockSize), outR(blockSize);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        for (int done = 0; done < frames; done += blockSize) {
            const int n = std::min(blockSize, frames - done);
            for (int i = 0; i < n; ++i) {
                in[i] = static_cast<float>(0.5 * std::sin(phase));
                phase += 6.283185307179586 * frequency / sampleRate;
            }
            plugin.instance->processReplacing(inputs, outputs, n);
            output.insert(output.end(), outL.begin(), outL.begin() + n);
        }
    }

    // Pitch of the output around frame `at` against the input, in semitones,
    // from the rising zero crossings of a 20 ms window.
    double semitonesAt(size_t at) const {
        const size_t half = static_cast<size_t>(sampleRate * 0.01f);
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (size_t t = at - half; t + 1 < at + half; ++t) {
            if (output[t] < 0.0f && output[t + 1] >= 0.0f) {
                const double x = static_cast<double>(t) + output[t] / (output[t] - output[t + 1]);
                if (first < 0.0)
                    first = x;
                last = x;
                ++crossings;
            }
        }
        if (crossings < 2)
            return -100.0;
        const double measured = (crossings - 1) / (last - first) * sampleRate;
        return 12.0 * std::log2(measured / frequency);
    }
};

// Two instances in one process at 44.1 and 96 kHz: each keeps its own
// latency, and a step of the pitch wheel glides over the same time in seconds
// and ends at the same pitch in both, however their set-ups interleave.
TEST(PluginSampleRate, TwoInstancesEachRunAtTheirOwnRate) {
    PluginUnderTest low, high;
    low.resumeAt(44100.0f);
    high.resumeAt(96000.0f); // set up after the other instance
    EXPECT_EQ(low.effect()->initialDelay, 2048);
    EXPECT_EQ(high.effect()->initialDelay, 4096);

    SineRun runs[2] = {{low, 44100.0f, 441.0}, {high, 96000.0f, 441.0}};
    for (SineRun& run : runs)
        run.process(static_cast<int>(run.sampleRate * 0.5f));
    // Snap on, Range 24: 0.75 is six semitones up. Smooth 0.5 glides the
    // quarter wheel in 0.25 / 2.7636e-5 samples at 44.1 kHz, 0.2051 s at any rate.
    const double glideSeconds = 0.25 / 2.7636e-5 / 44100.0;
    for (SineRun& run : runs)
        run.plugin.instance->setParameter(0, 0.75f);
    for (int block = 0; block < 40; ++block) // interleaved, as a host runs two tracks
        for (SineRun& run : runs)
            run.process(static_cast<int>(run.sampleRate * 0.02f));

    for (SineRun& run : runs) {
        SCOPED_TRACE(testing::Message() << run.sampleRate << " Hz");
        const size_t stepAt = static_cast<size_t>(run.sampleRate * 0.5f);
        // Halfway (three semitones) is heard half the glide after the step: the
        // ratio acts on the frames being synthesised, not on the delayed input.
        size_t halfway = stepAt;
        while (halfway < run.output.size() - run.sampleRate * 0.02f && run.semitonesAt(halfway) < 3.0)
            halfway += static_cast<size_t>(run.sampleRate * 0.001f);
        const double seconds = static_cast<double>(halfway - stepAt) / run.sampleRate;
        EXPECT_NEAR(seconds, glideSeconds / 2.0, 0.012);
        EXPECT_NEAR(run.semitonesAt(run.output.size() - static_cast<size_t>(run.sampleRate * 0.05f)), 6.0, 0.05);
        EXPECT_NEAR(run.semitonesAt(stepAt), 0.0, 0.05);
    }
    EXPECT_EQ(low.effect()->initialDelay, 2048);
    EXPECT_EQ(high.effect()->initialDelay, 4096);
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

// A resume that changes the latency tells the host (audioMasterIOChanged)
// with the new latency already in the record, as hosts that compensate for
// it expect; a resume that keeps the latency says nothing.
TEST(PluginSampleRate, ResumeAnnouncesAChangedLatency) {
    struct Case {
        float rate;
        int32_t latency;
        bool announced;
    } cases[] = {{44100.0f, 2048, false}, {48000.0f, 2048, false}, {88200.0f, 4096, true},
                 {96000.0f, 4096, false}, {88200.0f, 4096, false}, {192000.0f, 8192, true},
                 {44100.0f, 2048, true},  {0.0f, 2048, false},     {96000.0f, 4096, true}};
    PluginUnderTest plugin;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz");
        plugin.host.clear();
        plugin.resumeAt(c.rate);
        std::vector<HostCall> told;
        for (const HostCall& call : plugin.host.calls())
            if (call.opcode == audioMasterIOChanged)
                told.push_back(call);
        ASSERT_EQ(told.size(), c.announced ? 1u : 0u);
        if (c.announced)
            EXPECT_EQ(told[0].initialDelay, c.latency) << "the host reads the new latency when told";
        EXPECT_EQ(plugin.effect()->initialDelay, c.latency);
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
