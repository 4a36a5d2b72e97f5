// The block loop: block start, gathering of one or two inputs, the input
// meter, the dry path and the mix, silence while the bank is not ready, the
// semitone settings handed to the bank, and the caller's floating-point mode.

#include <cmath>
#include <limits>
#include <random>

#include "EngineTestSupport.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

using namespace engineTest;

namespace {

// The same seed gives the same samples, so each engine in a comparison hears identical input and a
// failure can be repeated.
std::vector<float> noise(size_t frames, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f);
    std::vector<float> v(frames);
    for (float& x : v)
        x = level(random);
    return v;
}

// Compares the two ways a stored value is taken over: a changed flag moves only the aim, while
// reapplyAll also puts the wheel's position and glide on it, without a single frame.
TEST(BlockProcessing, ZeroFrameBlockAppliesPendingChangesAndReapplyAll) {
    auto engine = preparedEngine();
    engine->storeParameter(0, 0.75f);
    engine->storeParameter(1, 0.25f);
    applyPending(*engine);
    EXPECT_EQ(engine->pitchTarget.load(), 0.75f);
    EXPECT_EQ(engine->mix, 0.25f);
    EXPECT_EQ(engine->pitchPosition.load(), 0.5f) << "no frame, no wheel movement";

    // reapplyAll applies values that were written without a changed flag, then parks.
    engine->program.storeValue(12, 0.25f);
    engine->reapplyAll.store(1);
    applyPending(*engine);
    // The request is used up by the block; left at 1 it would park the wheels at every block and
    // they could not glide.
    EXPECT_EQ(engine->reapplyAll.load(), 0);
    EXPECT_EQ(engine->formantTarget.load(), 0.25f);
    EXPECT_EQ(engine->pitchPosition.load(), 0.75f);
    EXPECT_EQ(engine->formantPosition.load(), 0.25f);
    EXPECT_EQ(engine->pitchGlide, 0.75f);
}

TEST(BlockProcessing, PrepareMakesTheBankReadyWithItsLatency) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        auto engine = preparedEngine(rate);
        ASSERT_TRUE(engine->bank->ready) << rate;
        EXPECT_EQ(engine->sampleRate, rate);
        // The size grows with the rate so that the bank's window stays about as long in time: 2048
        // at 48000, 4096 at 96000 and 8192 at 192000 are all 42.7 ms.
        const int n = rate <= 48000.0f ? 2048 : rate <= 96000.0f ? 4096 : 8192;
        EXPECT_EQ(engine->bank->fftSize, n);
        // Both dry delay lines have the bank's latency and start silent.
        ASSERT_TRUE(engine->dryDelaysHeld);
        for (const DelayLine& line : engine->dryDelay) {
            EXPECT_EQ(line.length, n);
            EXPECT_EQ(line.position, 0);
            EXPECT_EQ(line.output, 0.0f);
            // The bound includes n, so the buffer must hold one sample more than the line's
            // length.
            for (int i = 0; i <= n; ++i)
                ASSERT_EQ(line.buffer[i], 0.0f) << i;
        }
    }
}

// Mix 0: the output is the input delayed by exactly N samples, whatever the
// host's block size; a single input feeds both output channels.
TEST(BlockProcessing, DryPathIsTheInputDelayedByTheLatencyForAnyBlockSize) {
    const uint32_t seed = 20261218;
    const std::vector<float> input = noise(6000, seed);
    // A size of 0 stands for random blocks of 1 to 700 frames.
    for (int blockSize : {1, 64, 512, 0}) {
        auto engine = preparedEngine();
        ASSERT_TRUE(engine->bank->ready);
        engine->storeParameter(1, 0.0f);
        const int n = engine->bank->fftSize;
        std::vector<std::vector<float>> output(2);
        std::mt19937 sizes(seed + 1);
        for (size_t at = 0; at < input.size();) {
            size_t frames = blockSize > 0 ? static_cast<size_t>(blockSize) : 1 + sizes() % 700;
            // The last block is cut to what is left: with 512 there are eleven full blocks and one
            // of 368 frames.
            frames = std::min(frames, input.size() - at);
            const std::vector<std::vector<float>> block{
                std::vector<float>(input.begin() + static_cast<long>(at), input.begin() + static_cast<long>(at + frames))};
            const auto out = runBlock(*engine, block, 2);
            for (int ch = 0; ch < 2; ++ch)
                output[ch].insert(output[ch].end(), out[ch].begin(), out[ch].end());
            at += frames;
        }
        // Exact equality is right here: at mix 0 the samples are only delayed, not computed.
        // Frames before n must be silent, which also keeps t - n from going below zero.
        for (size_t t = 0; t < input.size(); ++t) {
            const float expected = t < static_cast<size_t>(n) ? 0.0f : input[t - n];
            ASSERT_EQ(output[0][t], expected) << "block size " << blockSize << " frame " << t << " seed " << seed;
            ASSERT_EQ(output[1][t], expected) << "block size " << blockSize << " frame " << t << " seed " << seed;
        }
    }
}

// The whole path, wet and dry, with gliding and swinging wheels and MIDI
// voices: the same output bits whatever the host's block size.
TEST(BlockProcessing, WholePathIsIndependentOfTheBlockSize) {
    const uint32_t seed = 4242;
    const std::vector<float> left = noise(9000, seed), right = noise(9000, seed + 1);
    for (float constantOn : {1.0f, 0.0f}) {
        std::vector<float> reference;
        // The whole input as one block comes first and becomes the reference for the other sizes.
        // Each size gets a new engine with the same settings and notes, so only the cutting into
        // blocks differs.
        for (int blockSize : {9000, 1, 64, 512, 0}) {
            auto engine = preparedEngine();
            engine->storeParameter(11, constantOn);
            engine->storeParameter(1, 0.6f);
            engine->storeParameter(0, 0.8f);
            engine->storeParameter(12, 0.3f);
            engine->storeParameter(4, 0.4f);
            engine->storeParameter(10, 1.0f);
            engine->noteOn(64);
            engine->noteOn(55);
            // Both channels go in alternately, so entry i is frame i / 2 of channel i % 2, as the
            // failure message says.
            std::vector<float> output;
            std::mt19937 sizes(seed + 2);
            for (size_t at = 0; at < left.size();) {
                size_t frames = blockSize > 0 ? static_cast<size_t>(blockSize) : 1 + sizes() % 700;
                frames = std::min(frames, left.size() - at);
                const auto out = runBlock(*engine,
                                          {std::vector<float>(left.begin() + static_cast<long>(at),
                                                              left.begin() + static_cast<long>(at + frames)),
                                           std::vector<float>(right.begin() + static_cast<long>(at),
                                                              right.begin() + static_cast<long>(at + frames))},
                                          2);
                for (size_t t = 0; t < frames; ++t) {
                    output.push_back(out[0][t]);
                    output.push_back(out[1][t]);
                }
                at += frames;
            }
            if (reference.empty()) {
                // The wet signal is really there: the output is not just the dry share.
                const int n = engine->bank->fftSize;
                int wetFrames = 0;
                // Counts the frames that differ from the dry share alone. Of the 6952 frames after
                // the latency more than 3000 must do so; with a silent bank the comparison of
                // block sizes would pass without testing the wet path.
                for (size_t t = static_cast<size_t>(n); t < left.size(); ++t)
                    wetFrames += output[2 * t] != (1.0f - 0.6f) * left[t - n];
                ASSERT_GT(wetFrames, 3000) << (constantOn != 0.0f ? "constant mode" : "eight voices");
                reference = output;
                continue;
            }
            // Comparing bits is stricter than comparing floats, which would let -0 pass for 0.
            for (size_t i = 0; i < output.size(); ++i)
                ASSERT_EQ(bitsOf(output[i]), bitsOf(reference[i]))
                    << "block size " << blockSize << " frame " << i / 2 << " channel " << i % 2 << " seed " << seed
                    << (constantOn != 0.0f ? " constant mode" : " eight voices");
        }
    }
}

TEST(BlockProcessing, TwoInputsOneOutputWritesOnlyTheFirstAndMetersBoth) {
    auto engine = preparedEngine();
    engine->storeParameter(1, 0.0f);
    const int n = engine->bank->fftSize;
    std::vector<float> left(n + 10, 0.25f), right(n + 10, 0.0f);
    // The peak is negative and in the second input only, so the meter has to take absolute values
    // and look at both inputs.
    right[3] = -0.9f;
    // 777 fills the outputs beforehand, so a write to the second channel would be seen.
    const auto out = runBlock(*engine, {left, right}, 1, 777.0f);
    EXPECT_EQ(engine->inputPeak.load(), 0.9f);
    // The output stays at 0.25 also at frame n + 3, where the -0.9 would appear if the second
    // input were mixed into the first.
    for (int t = 0; t < n + 10; ++t) {
        ASSERT_EQ(out[0][t], t < n ? 0.0f : 0.25f) << t;
        ASSERT_EQ(out[1][t], 777.0f) << "channel 2 untouched at " << t;
    }
    // The meter only rises.
    runBlock(*engine, {std::vector<float>(8, 0.5f)}, 1);
    EXPECT_EQ(engine->inputPeak.load(), 0.9f);
}

TEST(BlockProcessing, DryShareWithoutVoicesInEightVoiceMode) {
    auto engine = preparedEngine();
    engine->storeParameter(11, 0.0f); // eight-voice mode, no notes: the bank runs no voice
    engine->storeParameter(1, 0.25f);
    const int n = engine->bank->fftSize;
    const std::vector<float> input = noise(n + 500, 7);
    const auto out = runBlock(*engine, {input, input}, 2);
    // The dry share 1 - 0.25 = 0.75 has an exact float value, so the products can be compared
    // without a tolerance.
    for (int t = 0; t < n + 500; ++t)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ(out[ch][t], t < n ? 0.0f : 0.75f * input[t - n]) << "frame " << t << " seed 7";
}

// Two levels of not ready: without the bank the block still applies parameters and writes silence,
// while without the engine it leaves the output alone.
TEST(BlockProcessing, SilentWhileTheBankIsNotReadyAndUntouchedWhileTheEngineIsNot) {
    auto engine = preparedEngine();
    engine->storeParameter(1, 0.0f);
    // Only the flag is cleared; the delay lines and the bank's buffers stay in place.
    engine->bank->ready = false;
    const auto out = runBlock(*engine, {std::vector<float>(100, 0.5f)}, 2);
    for (int t = 0; t < 100; ++t)
        ASSERT_TRUE(out[0][t] == 0.0f && out[1][t] == 0.0f) << t;
    EXPECT_EQ(engine->inputPeak.load(), 0.0f) << "meter untouched";
    EXPECT_EQ(engine->mix, 0.0f) << "parameters are still applied";

    engine->ready.store(0);
    // The outputs are filled with 3.0 first, which tells untouched from silent.
    const auto untouched = runBlock(*engine, {std::vector<float>(100, 0.5f)}, 2, 3.0f);
    for (int t = 0; t < 100; ++t)
        ASSERT_TRUE(untouched[0][t] == 3.0f && untouched[1][t] == 3.0f) << t;
    engine->bank->ready = true;
}

TEST(BlockProcessing, SemitoneSettingsFollowTheWheelsAndTheOriginAtOnce) {
    auto engine = preparedEngine();
    engine->storeParameter(8, 12.0f / 49.0f); // origin key 12: both settings +12 at once
    runBlock(*engine, {std::vector<float>(1, 0.0f)}, 2);
    // 12/49 is key 12 of 49, and the wheels in the centre add nothing. One frame is enough because
    // the origin does not glide.
    EXPECT_EQ(engine->bankControl.pitchSemitones, 12.0f);
    EXPECT_EQ(engine->bankControl.formantSemitones, 12.0f);

    // With a range of 24 the wheel adds (0.75 - 0.5) * 24 = 6 semitones, and 0.25 on the other
    // wheel takes away 6.
    engine->storeParameter(0, 0.75f); // +6 semitones on the wheel, reached by gliding
    engine->storeParameter(12, 0.25f);
    runBlock(*engine, {std::vector<float>(1, 0.0f)}, 2);
    // After one frame the glide has begun but hardly moved, so a jump straight to 18 would fail
    // here.
    EXPECT_GT(engine->bankControl.pitchSemitones, 12.0f);
    EXPECT_LT(engine->bankControl.pitchSemitones, 12.01f);
    // After 44100 frames the settings must be exactly 12 + 6 and 12 - 6: the wheels have to land
    // on their aims, not just come close.
    runBlock(*engine, {std::vector<float>(44100, 0.0f)}, 2);
    EXPECT_EQ(engine->bankControl.pitchSemitones, 18.0f);
    EXPECT_EQ(engine->bankControl.formantSemitones, 6.0f);
}

#if defined(__SSE__) || defined(__x86_64__)
// The x87 unit has a control word of its own, separate from the SSE register, so both are saved
// and checked.
uint16_t x87ControlWord() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
void setX87ControlWord(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

TEST(BlockProcessing, CallersFloatingPointModeIsRestoredAndFlushToZeroHoldsInside) {
    auto engine = preparedEngine();
    engine->storeParameter(1, 0.0f);
    const int n = engine->bank->fftSize;
    const float denormal = std::numeric_limits<float>::denorm_min() * 8.0f;
    // The four frames past the latency are the ones in which the delayed denormals would come out.
    std::vector<float> input(n + 4, denormal);

    // The test changes the mode of its own thread and has to put it back before the checks below,
    // which then run in the normal mode.
    const unsigned savedCsr = _mm_getcsr();
    const uint16_t savedX87 = x87ControlWord();
    // Differs from the usual setting on purpose: an engine that restored a default instead of the
    // caller's own mode would be found out.
    const unsigned distinctive = 0x1F80u | 0x4000u; // all exceptions masked, round up, no flushing
    const uint16_t hostX87 = 0x027F;                // 53-bit precision, as on Windows
    _mm_setcsr(distinctive);
    setX87ControlWord(hostX87);
    const auto out = runBlock(*engine, {input}, 2);
    // Ordinary arithmetic inside the block may set the six lowest bits, so they say nothing about
    // the mode.
    const unsigned csrAfter = _mm_getcsr() & ~0x3Fu; // ignore the sticky exception flags
    const uint16_t x87After = x87ControlWord();
    _mm_setcsr(savedCsr);
    setX87ControlWord(savedX87);

    EXPECT_EQ(csrAfter, distinctive);
    EXPECT_EQ(x87After, hostX87);
    // (1 − 0)·denormal would stay denormal without denormals-are-zero.
    for (int t = n; t < n + 4; ++t)
        EXPECT_EQ(out[0][t], 0.0f) << t;
}
#endif

} // namespace
