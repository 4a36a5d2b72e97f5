// The bank as the engine drives it: prepare, then processBlock with the
// dry/wet mix.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "tests/support/AllocationCounter.h"
#include "SignalTools.h"
#include "engine/AudioEngine.h"
#include "shifter/ShifterBank.h"
#include "shifter/ShifterVoice.h"

namespace {

// Feeds generated signals through an engine's processBlock and compares the result with the input
// or with another run. An engine is first brought to rest by prepareAtRest, and only then are
// parameters stored or notes played, so a wheel moved by a test starts from a parked position.
// Tests that just need the output share process(); those that must act on the engine or watch it
// between blocks run their own loop. With the mix at 0 samples are compared exactly, while wet
// output is judged by delay, level or agreement between runs.
constexpr int kMixParameter = 1;

struct Stereo {
    std::vector<float> left, right;
};

// Runs both channels through processBlock in blocks of the given sizes
// (cycled); the host's buffers are prepared before the first block.
Stereo process(AudioEngine& engine, const Stereo& in, const std::vector<int>& blockSizes)
{
    Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.right.size())};
    std::size_t t = 0, block = 0;
    while (t < in.left.size()) {
        // The last block is cut to what remains: 8315 samples in blocks of 512 make 16 full blocks
        // and one of 123. A size of 0 is passed on as an empty block and t stays put, so the list
        // needs at least one positive size or the loop never ends.
        const int frames = static_cast<int>(std::min<std::size_t>(blockSizes[block++ % blockSizes.size()],
                                                                   in.left.size() - t));
        const float* inputs[2] = {&in.left[t], &in.right[t]};
        float* outputs[2] = {&out.left[t], &out.right[t]};
        engine.processBlock(inputs, outputs, 2, 2, frames);
        t += static_cast<std::size_t>(frames);
    }
    return out;
}

// Prepared for 44.1 kHz with both wheels at rest on their targets, as after
// the effect's program selection.
void prepareAtRest(AudioEngine& engine)
{
    engine.prepare(0, 44100.0f);
    engine.parkWheels();
}

// The channels get different seeds, so swapped channels or one copied to both would fail a
// comparison.
Stereo noise(std::size_t count, uint32_t seed)
{
    return {testsignal::whiteNoise(count, seed), testsignal::whiteNoise(count, seed + 1)};
}

TEST(EngineBank, DryMixIsTheInputDelayedByTheLatency)
{
    const uint32_t seed = 555;
    SCOPED_TRACE(testing::Message() << "noise seed " << seed);
    AudioEngine engine;
    prepareAtRest(engine);
    const int n = engine.bank->fftSize;
    ASSERT_EQ(n, 2048);
    engine.storeParameter(kMixParameter, 0.0f);
    const Stereo in = noise(static_cast<std::size_t>(5 * n), seed);
    const Stereo out = process(engine, in, {512});
    for (std::size_t t = 0; t < in.left.size(); ++t) {
        const float left = t < static_cast<std::size_t>(n) ? 0.0f : in.left[t - n];
        const float right = t < static_cast<std::size_t>(n) ? 0.0f : in.right[t - n];
        ASSERT_EQ(out.left[t], left) << "sample " << t;
        ASSERT_EQ(out.right[t], right) << "sample " << t;
    }
}

TEST(EngineBank, WetMixAtNoShiftIsTheInputDelayedAndScaled)
{
    const uint32_t seed = 556;
    SCOPED_TRACE(testing::Message() << "noise seed " << seed);
    AudioEngine engine;
    prepareAtRest(engine);
    const std::size_t n = static_cast<std::size_t>(engine.bank->fftSize);
    // No mix is stored here, so the test rests on the engine's own starting value being fully wet.
    const Stereo in = noise(12 * n, seed);
    const Stereo out = process(engine, in, {256});
    EXPECT_EQ(engine.bankControl.pitchSemitones, 0.0f);
    EXPECT_EQ(engine.bank->voiceSlots[0]->targetRatio, 1.0f);
    const std::size_t from = 3 * n, to = in.left.size();
    for (const auto& [x, y] : {std::pair{&in.left, &out.left}, std::pair{&in.right, &out.right}}) {
        EXPECT_EQ(testsignal::bestLag(*x, *y, from, to, 2 * n), n);
        // The input window lies n samples earlier than the output window, so both levels are taken
        // over the same stretch of noise.
        const double gain = testsignal::rms(*y, from, to) / testsignal::rms(*x, from - n, to - n);
        std::printf("engine, mix 1, no shift: delay %zu, RMS gain %.4f\n", n, gain);
        EXPECT_NEAR(gain, 1.04, 0.01);
    }
}

TEST(EngineBank, OutputDoesNotDependOnTheBlockSize)
{
    const uint32_t seed = 557;
    SCOPED_TRACE(testing::Message() << "noise and block seed " << seed);
    const Stereo in = noise(4 * 2048 + 123, seed);
    std::mt19937 generator(seed);
    std::vector<int> randomSizes(200);
    // Zero is in the range on purpose of the loop in process(): empty blocks must leave the output
    // unchanged too. The drawn sizes may differ between standard libraries, which does no harm
    // because the runs are only compared with each other.
    for (int& size : randomSizes) size = std::uniform_int_distribution<int>(0, 700)(generator);
    Stereo reference;
    bool first = true;
    for (const std::vector<int>& sizes : {std::vector<int>{512}, std::vector<int>{1}, std::vector<int>{64}, randomSizes}) {
        // A fresh engine for each list of sizes keeps rings and wheel positions of one run out of
        // the next.
        AudioEngine engine;
        prepareAtRest(engine);
        engine.storeParameter(kMixParameter, 0.7f);
        engine.storeParameter(10, 1.0f); // Preserve formants
        // Stored after the wheels are parked, so the glide is under way while audio runs and a
        // glide advanced per block instead of per frame would show up as a difference.
        engine.storeParameter(0, 0.6f); // the pitch wheel glides up
        const Stereo out = process(engine, in, sizes);
        if (first) {
            reference = out;
            first = false;
            continue;
        }
        ASSERT_EQ(out.left, reference.left) << "first block size " << sizes[0];
        ASSERT_EQ(out.right, reference.right) << "first block size " << sizes[0];
    }
}

// Two held notes an octave apart; the first is released. When it leaves the
// list the second note's entry moves into its place, and its own voice must
// move with it: the other voice's output ring still holds the released note.
TEST(EngineBank, HeldNoteKeepsSoundingWhenAnEarlierNoteLeaves)
{
    AudioEngine engine;
    prepareAtRest(engine);
    engine.storeParameter(11, 0.0f); // MIDI voice list
    const int n = engine.bank->fftSize;
    const double tone = 0.01, octave = 0.02; // cycles per sample
    const std::vector<float> in = testsignal::sine(static_cast<std::size_t>(12 * n), tone, 0.5);
    std::vector<float> out(in.size());
    const int releaseAt = 6 * n;
    int leftAt = -1;
    for (int t = 0; t < static_cast<int>(in.size()); ++t) {
        if (t == 10) {
            engine.noteOn(60); // no shift
            engine.noteOn(72); // an octave up
        }
        if (t == releaseAt) engine.noteOff(60);
        // With blocks of one frame, comparing the count before and after the call finds the exact
        // sample at which the released note leaves the list.
        const int before = engine.voiceCount;
        const float* inputs[1] = {&in[static_cast<std::size_t>(t)]};
        float* outputs[1] = {&out[static_cast<std::size_t>(t)]};
        engine.processBlock(inputs, outputs, 1, 1, 1);
        if (before == 2 && engine.voiceCount == 1) leftAt = t;
    }
    // Also fails if the note never left, since leftAt is then still -1.
    ASSERT_GT(leftAt, releaseAt);
    ASSERT_EQ(engine.voices[0].key, 72 - kLowestKeyNote);
    const std::size_t span = 1024;
    // The reference level is taken while both notes are held, from 2048 to 1024 samples before the
    // release.
    const double held = testsignal::hannAmplitude(out, static_cast<std::size_t>(releaseAt) - 2 * span,
                                                  static_cast<std::size_t>(releaseAt) - span, octave);
    // The limits below are fractions of this level, so they mean something only if the octave is
    // clearly present.
    ASSERT_GT(held, 0.1);
    // Windows of 1024 samples advance by 512, so a short dropout or a burst of the released note
    // at a window's edge falls further inside its neighbour.
    for (std::size_t from = static_cast<std::size_t>(leftAt); from + span <= out.size(); from += span / 2) {
        SCOPED_TRACE(testing::Message() << "samples " << from << " .. " << from + span);
        EXPECT_NEAR(testsignal::hannAmplitude(out, from, from + span, octave), held, 0.1 * held);
        EXPECT_LT(testsignal::hannAmplitude(out, from, from + span, tone), 0.02 * held);
    }
}

TEST(EngineBank, ProcessBlockNeverAllocates)
{
    AudioEngine engine;
    prepareAtRest(engine);
    engine.storeParameter(10, 1.0f);
    engine.storeParameter(0, 0.8f); // pitch wheel up
    engine.storeParameter(12, 0.3f);
    SCOPED_TRACE("noise seeds 558, 559");
    const Stereo in = noise(6 * 2048, 558);
    Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.right.size())};
    const std::size_t before = allocationCounter::count();
    // The loop is written out because process() allocates its output, which would be counted.
    for (std::size_t t = 0; t < in.left.size(); t += 256) {
        const float* inputs[2] = {&in.left[t], &in.right[t]};
        float* outputs[2] = {&out.left[t], &out.right[t]};
        engine.processBlock(inputs, outputs, 2, 2, 256);
        // Both changes come after a block and take effect from the next one. They are reached only
        // because 6144 and 8192 are multiples of the 256-frame step; another step could skip them
        // unnoticed.
        if (t == 3 * 2048) engine.storeParameter(11, 0.0f); // to the MIDI voice list
        if (t == 4 * 2048) engine.noteOn(64);
    }
    EXPECT_EQ(allocationCounter::count(), before);
}

TEST(EngineBank, NoDryDelayBuffersKeepTheEngineSilent)
{
    if (!allocationCounter::mallocHooked()) GTEST_SKIP() << "plain malloc is not hooked in this build";
    AudioEngine engine;
    prepareAtRest(engine);
    engine.storeParameter(kMixParameter, 0.0f);
    // A set-up for another rate allocates (one at the same rate keeps what it has).
    allocationCounter::failAfter(0);
    engine.prepare(0, 48000.0f);
    // Allocation must work again before noise() and process() build their vectors.
    allocationCounter::failNone();
    EXPECT_FALSE(engine.dryDelaysHeld);
    SCOPED_TRACE("noise seed 560");
    const Stereo in = noise(3 * 2048, 560);
    // At mix 0 dry input passed on without its delay would be heard here, so silence shows that it
    // is held back.
    const Stereo silent = process(engine, in, {256});
    for (const std::vector<float>* channel : {&silent.left, &silent.right})
        for (float y : *channel) ASSERT_EQ(y, 0.0f);
    // Memory is back: the next set-up delays the dry signal again.
    engine.prepare(0, 44100.0f);
    EXPECT_TRUE(engine.dryDelaysHeld);
    const Stereo out = process(engine, in, {256});
    // The mix of 0 was stored before both later prepare calls and has to survive them for this
    // exact match.
    for (std::size_t t = 2048; t < in.left.size(); ++t) ASSERT_EQ(out.left[t], in.left[t - 2048]) << t;
}

} // namespace
