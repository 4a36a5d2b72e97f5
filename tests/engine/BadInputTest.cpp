// Whatever float a host or a preset stores, in whatever parameter, the engine
// stays finite: no NaN or infinity reaches the wheels, the bank's settings or
// the output, and every float-to-integer conversion stays in range (the
// sanitizer build checks the latter).

#include <cmath>
#include <limits>
#include <random>

#include "EngineTestSupport.h"
#include "engine/FloatModeGuard.h"

using namespace engineTest;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Non-finite values, finite ones far outside the range, denormals, and values just past the edges:
// 1.0000001f is the next float above 1. Negating the NaN changes only its sign bit.
const float kBadValues[] = {std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            kInf,
                            -kInf,
                            1e30f,
                            -1e30f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::denorm_min(),
                            -0.5f,
                            -1.0f,
                            1.0000001f,
                            2.0f,
                            -0.0f};

bool finite(double v) { return std::isfinite(v); }

::testing::AssertionResult engineIsFinite(const AudioEngine& e) {
    // A failure names a quantity by its place in this list, counted from 0, so 4 is pitchGlide; an
    // entry added in the middle shifts the numbers after it.
    const double values[] = {e.pitchPosition.load(),  e.formantPosition.load(), e.pitchTarget.load(),
                             e.formantTarget.load(),  e.pitchGlide,             e.formantGlide,
                             e.pitchGlideStep,        e.formantGlideStep,       e.pitchVelocity,
                             e.formantVelocity,       e.pitchAcceleration,      e.formantAcceleration,
                             e.pitchDamping,          e.formantDamping,         e.originKey,
                             e.mix,                   e.rangeSemitones.load(),  e.semitoneStep,
                             e.bankControl.pitchSemitones,  e.bankControl.formantSemitones, e.pitchSettleCount.load(),
                             e.formantSettleCount.load()};
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i)
        if (!finite(values[i]))
            return ::testing::AssertionFailure() << "quantity " << i << " is " << values[i];
    // A damping above 1 is finite itself but lets the velocity grow with each step, possibly past
    // the few blocks played here. NaN has to be ruled out first, as it compares false with 1.0.
    if (e.pitchDamping > 1.0 || e.formantDamping > 1.0)
        return ::testing::AssertionFailure() << "damping above 1 makes the swing grow";
    return ::testing::AssertionSuccess();
}

// Blocks of noise with notes in eight-voice mode and in constant mode.
void playAndCheck(AudioEngine& engine, uint32_t seed, int blocks, const char* what) {
    // Noise and notes follow from the seed alone, so the seed in a failure message is enough to
    // repeat the run. It takes four blocks to get as far as the note-off. The first note, 60 to 71
    // (seed 100 gives 64), is not released, so later calls on the same engine find it held.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f);
    for (int block = 0; block < blocks; ++block) {
        if (block == 1)
            engine.noteOn(60 + static_cast<int>(seed % 12));
        if (block == 2)
            engine.noteOn(30);
        if (block == 3)
            engine.noteOff(30);
        std::vector<float> left(256), right(256);
        for (size_t t = 0; t < left.size(); ++t) {
            left[t] = level(random);
            right[t] = level(random);
        }
        const auto out = runBlock(engine, {left, right}, 2);
        for (size_t t = 0; t < out[0].size(); ++t)
            ASSERT_TRUE(finite(out[0][t]) && finite(out[1][t]))
                << what << ": block " << block << " frame " << t << " seed " << seed;
        // The inner state is checked after each block too, since a bad quantity may take longer to
        // reach the output.
        ASSERT_TRUE(engineIsFinite(engine)) << what << ": block " << block << " seed " << seed;
    }
}

// One engine per bad value and mode: each index in turn holds the bad value
// for a few blocks and then gets its default back, so recovery is played too.
TEST(BadInput, EveryBadValueInEveryIndexKeepsTheEngineFinite) {
    const EffectProgram defaults;
    uint32_t seed = 99;
    // Fifteen values in two modes make thirty engines. An engine is kept through all indices, so
    // whatever an earlier bad value left in the wheels or the bank is carried into the next round.
    for (float bad : kBadValues) {
        for (float constantOn : {1.0f, 0.0f}) {
            auto engine = preparedEngine();
            engine->storeParameter(11, constantOn);
            for (int index = 0; index < kParameterCount; ++index) {
                engine->storeParameter(index, bad);
                const std::string what = "index " + std::to_string(index) + " value " + std::to_string(bad) +
                                         (constantOn != 0.0f ? " constant" : " eight voices");
                playAndCheck(*engine, ++seed, 4, what.c_str());
                // A failed ASSERT inside playAndCheck leaves only that function, so the caller has
                // to ask and stop by itself.
                if (HasFatalFailure())
                    return;
                // Index 11 gets back the mode of this round, not its default; otherwise the
                // indices after it would all be played in the default mode.
                engine->storeParameter(index, index == 11 ? constantOn : defaults.value[index]);
            }
            // All values are good again here, but the engine still has its history: a NaN kept in
            // a wheel or a delay line would show now.
            playAndCheck(*engine, ++seed, 4, "restored");
            if (HasFatalFailure())
                return;
        }
    }
}

// The bad values act together here and for longer, 12 blocks of 256 or 3072 frames instead of 1024
// for each value.
TEST(BadInput, AllParametersBadAtOnceWithPhysicsOn) {
    uint32_t seed = 5;
    for (float bad : kBadValues) {
        auto engine = preparedEngine();
        for (int index = 0; index < kParameterCount; ++index)
            engine->storeParameter(index, bad);
        // These two are stored after the loop and replace the bad value there, so the physics is
        // on for every round, also where the bad value is NaN and would change nothing.
        engine->storeParameter(4, -1e30f);  // physics on with the most negative gravity
        engine->storeParameter(15, -kInf);
        playAndCheck(*engine, ++seed, 12, std::to_string(bad).c_str());
        if (HasFatalFailure())
            return;
        // Takes the stored values over once more without their changed flags and puts the wheels
        // straight on their aims, a second way for a bad value to get in.
        engine->reapplyAll.store(1);
        playAndCheck(*engine, ++seed, 12, "reapplied");
        if (HasFatalFailure())
            return;
    }
}

// First known quantities are set and NaN is stored over them, which must change nothing; then
// values outside the range must end on the nearest limit.
TEST(BadInput, NaNKeepsThePreviousQuantityAndOutOfRangeValuesAreClamped) {
    auto engine = preparedEngine();
    engine->storeParameter(0, 0.75f);
    engine->storeParameter(1, 0.3f);
    engine->storeParameter(8, 12.0f / 49.0f);
    engine->storeParameter(9, 0.25f);
    applyPending(*engine);
    // Both are derived inside the engine, so they are noted before the NaN and compared
    // afterwards, not with a fixed number.
    const double damping = engine->pitchDamping;
    const float glideStep = engine->pitchGlideStep;
    for (int index : {0, 1, 2, 4, 6, 8, 9})
        engine->storeParameter(index, std::nanf(""));
    applyPending(*engine);
    EXPECT_EQ(engine->pitchTarget.load(), 0.75f);
    EXPECT_EQ(engine->mix, 0.3f);
    EXPECT_EQ(engine->pitchGlideStep, glideStep);
    EXPECT_EQ(engine->pitchDamping, damping);
    // Index 6 had no value of its own in this test, so 24 is the range the engine had before the
    // NaN.
    EXPECT_EQ(engine->rangeSemitones.load(), 24.0f);
    EXPECT_EQ(engine->originKey, 12.0f);
    // The setting is value * 128 - 24 semitones: 0.25 gives 32 - 24 = 8.
    EXPECT_EQ(engine->constantSemitones, 8);

    struct Case {
        int index;
        float value;
    };
    // Index 9 is stored twice before a single apply, so only -1e30f counts there; the two ends are
    // therefore checked one at a time at the end of the test.
    const Case clamped[] = {{0, 1e30f}, {1, -kInf}, {8, 1e30f}, {9, 1e30f}, {9, -1e30f}, {12, -3.0f}};
    for (const Case& c : clamped)
        engine->storeParameter(c.index, c.value);
    // With snap off the wheel aims at the clamped value itself.
    engine->storeParameter(7, 0.0f);
    applyPending(*engine);
    EXPECT_EQ(engine->pitchTarget.load(), 1.0f);
    EXPECT_EQ(engine->mix, 0.0f);
    EXPECT_EQ(engine->originKey, 49.0f);
    EXPECT_EQ(engine->formantTarget.load(), 0.0f);
    engine->storeParameter(9, -1e30f);
    applyPending(*engine);
    // Index 9 is clamped to -1..1, not 0..1: -1 * 128 - 24 = -152, and 1 * 128 - 24 = 104 below.
    EXPECT_EQ(engine->constantSemitones, -152);
    engine->storeParameter(9, 1e30f);
    applyPending(*engine);
    EXPECT_EQ(engine->constantSemitones, 104);
}

TEST(BadInput, NonFiniteInputSamplesCountAsSilence) {
    // One block of NaN and one of infinities from the host, then a tone: the
    // output must be finite throughout, in both note modes and with the
    // formant correction on and off.
    const float kNaN = std::nanf("");
    for (float constantOn : {1.0f, 0.0f})
        for (float preserve : {0.0f, 1.0f}) {
            auto engine = preparedEngine();
            engine->storeParameter(11, constantOn);
            engine->storeParameter(10, preserve);
            engine->storeParameter(0, 0.75f);
            // Without a held note the bank runs no voice in eight-voice mode, and only the dry
            // path would be tested.
            if (constantOn == 0.0f)
                engine->noteOn(60);
            // Blocks 4 and 5 are the bad ones, frames 2048 to 3071. The 24 blocks of tone after
            // them would show a NaN that stayed behind in a buffer.
            for (int block = 0; block < 30; ++block) {
                std::vector<float> tone(512);
                for (size_t i = 0; i < tone.size(); ++i)
                    tone[i] = block == 4 ? kNaN : block == 5 ? -kInf : std::sin(0.05f * float(block * 512 + i));
                const auto out = runBlock(*engine, {tone, tone}, 2);
                for (const auto& channel : out)
                    for (float y : channel)
                        ASSERT_TRUE(std::isfinite(y)) << "block " << block << ", constant on " << constantOn
                                                      << ", preserve formants " << preserve;
            }
            // The meter only rises, so an infinity let in once would stay there for good.
            EXPECT_TRUE(std::isfinite(engine->inputPeak.load()));
        }
}

TEST(BadInput, BadSampleRatesLeaveTheWheelsFinite) {
    // The wheels are stepped directly here, not from within a block, so the test sets up the
    // floating-point mode itself.
    FloatModeGuard floatMode;
    // Zero, negative, NaN, infinite, tiny and huge rates: a step computed by dividing by the rate
    // would be infinite at 0 and enormous at 1e-30.
    for (float rate : {0.0f, -44100.0f, std::nanf(""), kInf, 1e-30f, 1e30f, 1.0f}) {
        auto engine = preparedEngine(rate);
        engine->storeParameter(0, 0.9f);
        engine->storeParameter(12, 0.1f);
        engine->storeParameter(4, 0.2f);
        engine->storeParameter(15, 0.0f);
        engine->storeParameter(16, 1.0f);
        engine->storeParameter(9, 0.5f);
        engine->applyChangedParameters();
        // Thousands of steps give a swing that grows slowly the time to become infinite.
        for (int t = 0; t < 5000; ++t) {
            engine->stepPitchWheel();
            engine->stepFormantWheel();
        }
        EXPECT_TRUE(engineIsFinite(*engine)) << "rate " << rate;
    }
}

} // namespace
