// How stored values become wheel quantities: snapping, spans, glide steps,
// physics constants, keys and switches, through the real engine's store and
// block start.

#include <cmath>
#include <limits>

#include "EngineTestSupport.h"
#include "engine/ParameterRules.h"

using namespace engineTest;

namespace {

// Checks how stored parameter values turn into the quantities the wheels run on. Each case
// prepares a fresh engine, stores raw values, and lets applyPending run a block of zero frames,
// which applies the pending changes without moving any audio. Some stores also cause a related
// parameter to be applied again, so a target can change without being stored itself. A few
// switches act in the store, before any block. Range values are entry / 7, so this one is 5/7.
constexpr float kRange24 = 0.71428573f; // the default Range value, entry 5
const float kRange48 = 6.0f / 7.0f;     // entry 6

// One row of stored values and the target they must give. The comparison is exact, so expected
// values are written as fractions that round to the same float as the engine's result.
struct SnapCase {
    float range;
    float snap;
    float value;
    float expected;
};

TEST(ParameterRules, PitchTargetSnapsToTheGridOfTheSpan) {
    const SnapCase cases[] = {
        {kRange24, 1.0f, 0.52f, 0.5f},           {kRange24, 1.0f, 0.53f, 13.0f / 24.0f},
        {kRange24, 1.0f, 0.0f, 0.0f},            {kRange24, 1.0f, 1.0f, 1.0f},
        {kRange48, 1.0f, 0.52f, 0.5f},           {kRange48, 1.0f, 0.53f, 13.0f / 48.0f * 2.0f},
        {kRange48, 1.0f, 0.5f + 0.9f / 48.0f, 0.5f},
        {kRange24, 0.0f, 0.53f, 0.53f},          {kRange48, 0.0f, 0.123f, 0.123f},
        {0.0f, 1.0f, 0.52f, 0.5f},               {0.0f, 1.0f, 0.76f, 1.0f}, // span 2: steps of 1/2
        {4.0f / 7.0f, 1.0f, 0.54f, 0.5f},        {4.0f / 7.0f, 1.0f, 0.55f, 7.0f / 12.0f},
    };
    for (const SnapCase& c : cases) {
        auto engine = preparedEngine();
        engine->storeParameter(6, c.range);
        engine->storeParameter(7, c.snap);
        engine->storeParameter(0, c.value);
        applyPending(*engine);
        EXPECT_EQ(engine->pitchTarget.load(), c.expected)
            << "range value " << c.range << " snap " << c.snap << " value " << c.value;
        EXPECT_EQ(engine->snapPitch.load(), c.snap != 0.0f ? 1 : 0);
    }
}

// Every span is even, so 0.5 times the span is a whole step, for example 3 of 6, and the centre
// position survives snapping.
TEST(ParameterRules, CentreStaysOnTheGridOfEverySpan) {
    for (int entry = 0; entry < 7; ++entry) {
        auto engine = preparedEngine();
        engine->storeParameter(6, static_cast<float>(entry) / 7.0f);
        engine->storeParameter(0, 0.5f);
        engine->storeParameter(12, 0.5f);
        applyPending(*engine);
        EXPECT_EQ(engine->pitchTarget.load(), 0.5f) << "entry " << entry;
        EXPECT_EQ(engine->formantTarget.load(), 0.5f) << "entry " << entry;
    }
}

// The formant grid stays at 24 steps whatever the Range: 0.53 gives 13/24 here, while the pitch
// target with span 2 rounds 1.06 down to 1 and lands on 0.5.
TEST(ParameterRules, FormantTargetFollowsSnapTimbreAndIsNotResnappedByRange) {
    auto engine = preparedEngine();
    engine->storeParameter(12, 0.53f);
    applyPending(*engine);
    EXPECT_EQ(engine->formantTarget.load(), 13.0f / 24.0f);

    engine->storeParameter(17, 0.0f); // Snap timbre off re-applies 12
    applyPending(*engine);
    EXPECT_EQ(engine->snapFormant.load(), 0);
    EXPECT_EQ(engine->formantTarget.load(), 0.53f);

    engine->storeParameter(17, 1.0f);
    applyPending(*engine);
    engine->storeParameter(6, 0.0f); // span 2; re-applies 0 only
    engine->storeParameter(0, 0.53f);
    applyPending(*engine);
    EXPECT_EQ(engine->pitchTarget.load(), 0.5f);
    EXPECT_EQ(engine->formantTarget.load(), 13.0f / 24.0f) << "Range must not re-apply parameter 12";
}

// Seven entries cover the values from 0/7 to 6/7; 1.0 would select an eighth, so the span in force
// is kept. Testing this after each entry shows that the previous span is kept, not the default.
TEST(ParameterRules, RangeEntriesGiveTheirSpansAndOneKeepsThePrevious) {
    const float spans[7] = {2, 4, 6, 8, 12, 24, 48};
    for (int entry = 0; entry < 7; ++entry) {
        auto engine = preparedEngine();
        engine->storeParameter(6, static_cast<float>(entry) / 7.0f);
        applyPending(*engine);
        EXPECT_EQ(engine->rangeSemitones.load(), spans[entry]) << "entry " << entry;
        EXPECT_EQ(engine->semitoneStep, 1.0f / spans[entry]);

        engine->storeParameter(6, 1.0f);
        applyPending(*engine);
        EXPECT_EQ(engine->rangeSemitones.load(), spans[entry]) << "1.0 keeps entry " << entry;
    }
    auto fresh = preparedEngine();
    EXPECT_EQ(fresh->rangeSemitones.load(), 24.0f) << "the default value selects 24";
    EXPECT_EQ(fresh->semitoneStep, 1.0f / 24.0f);
}

// Snapping changes the target but not the stored value, which is why 0.53 comes back when snap is
// switched off, with no new store of parameter 0. Storing Range as 1.0 still applies the pitch
// again, though the span stays 48.
TEST(ParameterRules, RangeOneKeepsTheSpanAndResnapsThePitchTarget) {
    auto engine = preparedEngine();
    engine->storeParameter(6, kRange48);
    engine->storeParameter(0, 0.53f);
    applyPending(*engine);
    EXPECT_EQ(engine->pitchTarget.load(), 13.0f / 24.0f);
    engine->storeParameter(7, 0.0f);
    applyPending(*engine);
    EXPECT_EQ(engine->pitchTarget.load(), 0.53f);
    engine->storeParameter(7, 1.0f);
    engine->storeParameter(6, 1.0f);
    applyPending(*engine);
    EXPECT_EQ(engine->rangeSemitones.load(), 48.0f);
    EXPECT_EQ(engine->pitchTarget.load(), 13.0f / 24.0f);
}

// Glide step = (2 − 1.7·s)^4 · b · 0.0001 with s = 1 − (1 − v)^2, b = 44100/rate.
TEST(ParameterRules, GlideStepsBySmoothAndRate) {
    struct Case {
        float smooth;
        float rate;
        double approx; // the documented figures, scaled by b
    };
    // For smooth 0.5, s = 1 - 0.25 = 0.75 and 2 - 1.7 * 0.75 = 0.725, whose fourth power 0.27628
    // times 0.0001 is about 2.763e-5. At 96000 Hz this is scaled by 44100 / 96000 = 0.459375, so a
    // glide lasts equally long in seconds.
    const Case cases[] = {
        {0.0f, 44100.0f, 0.0016},           {0.5f, 44100.0f, 2.7630e-5},
        {1.0f, 44100.0f, 8.1e-7},           {0.0f, 96000.0f, 0.0016 * 0.459375},
        {0.5f, 96000.0f, 2.7630e-5 * 0.459375}, {1.0f, 96000.0f, 8.1e-7 * 0.459375},
    };
    for (const Case& c : cases) {
        auto engine = preparedEngine(c.rate);
        engine->storeParameter(2, c.smooth);
        engine->storeParameter(13, c.smooth);
        applyPending(*engine);
        const long double s = 1.0L - (1.0L - c.smooth) * (1.0L - c.smooth);
        const long double g = 2.0L - 1.7L * s;
        const float b = 44100.0f / c.rate;
        const auto exact = static_cast<float>(g * g * g * g * b * 0.0001L);
        // The tight bound allows for rounding in float arithmetic, the looser one below for the
        // rounded figures in the table.
        EXPECT_NEAR(engine->pitchGlideStep, exact, std::fabs(exact) * 2e-7) << "smooth " << c.smooth << " at " << c.rate;
        EXPECT_NEAR(engine->pitchGlideStep, c.approx, c.approx * 2e-4) << "smooth " << c.smooth << " at " << c.rate;
        EXPECT_EQ(engine->formantGlideStep, engine->pitchGlideStep);
    }
}

// The jump comes with applying a smooth value of zero, and it lands on the targets stored for the
// same block, although these were stored first.
TEST(ParameterRules, SmoothZeroJumpsTheGlideToTheTarget) {
    auto engine = preparedEngine();
    engine->storeParameter(0, 0.75f);
    engine->storeParameter(12, 0.25f);
    engine->storeParameter(2, 0.0f);
    engine->storeParameter(13, 0.0f);
    applyPending(*engine);
    EXPECT_EQ(engine->pitchGlide, 0.75f);
    EXPECT_EQ(engine->formantGlide, 0.25f);

    // A later target change glides at 0.0016 per sample.
    engine->storeParameter(0, 0.25f);
    applyPending(*engine);
    // Only the target was stored this time, so the glide holds its place until stepPitchWheel
    // moves it by one step.
    EXPECT_EQ(engine->pitchGlide, 0.75f);
    engine->stepPitchWheel();
    EXPECT_FLOAT_EQ(engine->pitchGlide, 0.75f - 0.0016f);
}

// Both constants act once per sample, so they depend on the rate. Acceleration scales with b
// squared, and damping, a factor applied by multiplication, is raised to the power b. At 22050 Hz
// b is 2: each sample stands for two at 44100 Hz, with four times the acceleration and the square
// of the damping.
TEST(ParameterRules, PhysicsConstantsFromInertiaAndGravity) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f, 22050.0f}) {
        for (float v : {0.0f, 0.3f, 0.5f, 0.9f, 0.99999f}) {
            auto engine = preparedEngine(rate);
            engine->storeParameter(3, v);
            engine->storeParameter(4, v);
            engine->storeParameter(14, v);
            engine->storeParameter(15, v);
            applyPending(*engine);
            const double b = 44100.0f / rate;
            EXPECT_DOUBLE_EQ(engine->pitchAcceleration, (v * 1e-8 + 5e-10) * b * b) << v << " at " << rate;
            EXPECT_EQ(engine->formantAcceleration, engine->pitchAcceleration);
            // Our own power agrees with the C library's to within one unit in the last place.
            const double libraryPow = std::pow(0.99999 - v * 0.0002, b);
            EXPECT_NEAR(engine->pitchDamping, libraryPow, std::nextafter(libraryPow, 2.0) - libraryPow)
                << v << " at " << rate;
            EXPECT_EQ(engine->formantDamping, engine->pitchDamping);
        }
    }
    auto atReference = preparedEngine(44100.0f);
    // Nothing was stored here, so this also fixes the default behind the damping at 1.0.
    EXPECT_EQ(atReference->pitchDamping, 0.99999 - 1.0f * 0.0002) << "b = 1 gives the base itself";
}

// Key Orig is multiplied by 49 and keeps its fraction, so 0.5 gives 24.5. Key Const is multiplied
// by 128, less 24, and cut toward zero: 0.1 gives 12.8 - 24 = -11.2 and so -11, where rounding
// down would give -12.
TEST(ParameterRules, KeysFromKeyOrigAndKeyConst) {
    struct Case {
        float keyOrig;
        float keyConst;
        float originKey;
        int32_t constantSemitones;
    };
    const Case cases[] = {
        {0.48979592f, 0.1875f, 24.0f, 0},     {12.0f / 49.0f, 0.25f, 12.0f, 8},
        {0.0f, 0.09375f, 0.0f, -12},          {48.0f / 49.0f, 0.0f, 48.0f, -24},
        {0.5f, -36.0f / 128.0f, 24.5f, -60}, // MIDI note 0 in constant mode
        {1.0f, 91.0f / 128.0f, 49.0f, 67},    // MIDI note 127
        {0.3f, 0.3f, 0.3f * 49.0f, 14},       // trunc(38.4 − 24)
        {0.3f, 0.1f, 0.3f * 49.0f, -11},      // trunc(−11.2) toward zero
    };
    for (const Case& c : cases) {
        auto engine = preparedEngine();
        engine->storeParameter(8, c.keyOrig);
        engine->storeParameter(9, c.keyConst);
        applyPending(*engine);
        EXPECT_EQ(engine->originKey, c.originKey) << "Key Orig " << c.keyOrig;
        EXPECT_EQ(engine->constantSemitones, c.constantSemitones) << "Key Const " << c.keyConst;
    }
}

TEST(ParameterRules, SwitchesAreOnForAnythingButZero) {
    const float denormal = std::numeric_limits<float>::denorm_min();
    struct Case {
        float value;
        uint8_t on;
    };
    // Minus zero counts as off although its sign bit is set, and NaN counts as on. The smallest
    // denormal must be on too, yet with denormals-are-zero a plain float comparison would take it
    // for zero at block start.
    const Case cases[] = {{0.0f, 0}, {-0.0f, 0}, {0.0001f, 1}, {-0.0001f, 1}, {1.0f, 1}, {denormal, 1},
                          {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const Case& c : cases) {
        auto engine = preparedEngine();
        for (int index : {7, 10, 11, 16, 17, 18})
            engine->storeParameter(index, c.value);
        // The switches acting at once are set by the store itself.
        EXPECT_EQ(engine->preserveFormants.load(), c.on) << c.value;
        EXPECT_EQ(engine->constantMode.load(), c.on) << c.value;
        EXPECT_EQ(engine->lockWheels.load(), c.on) << c.value;
        // The others at block start, where denormals-are-zero is in force.
        applyPending(*engine);
        EXPECT_EQ(engine->snapPitch.load(), c.on) << c.value;
        EXPECT_EQ(engine->snapFormant.load(), c.on) << c.value;
        EXPECT_EQ(engine->midiWheel.load(), c.on) << c.value;
    }
}

TEST(ParameterRules, StoreAndReadByIndex) {
    auto engine = preparedEngine();
    for (int i = 0; i < kStoredParameters; ++i) {
        engine->storeParameter(i, 0.01f * static_cast<float>(i + 1));
        EXPECT_EQ(engine->readParameter(i), 0.01f * static_cast<float>(i + 1));
        EXPECT_EQ(engine->parameterChanged[i].load(), 1);
    }
    // 19 has no storage but is marked changed; applying it does nothing.
    engine->storeParameter(19, 0.7f);
    // Reading an index without storage gives zero, not the value just stored.
    EXPECT_EQ(engine->readParameter(19), 0.0f);
    EXPECT_EQ(engine->parameterChanged[19].load(), 1);
    applyPending(*engine);
    for (int i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(engine->parameterChanged[i].load(), 0) << i;

    // Out-of-range indices change nothing at all.
    const EffectProgram before = engine->program;
    for (int index : {20, -1, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        engine->storeParameter(index, 0.25f);
        EXPECT_EQ(engine->readParameter(index), 0.0f) << index;
    }
    // Comparing the whole program byte by byte catches a stray write to any field, not just to
    // those that readParameter reaches.
    EXPECT_EQ(std::memcmp(&before, &engine->program, sizeof before), 0);
    for (int i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(engine->parameterChanged[i].load(), 0) << i;
}

// The factor is 44100 / rate, with 1.0 for zero, negative and NaN rates. Dividing by the smallest
// denormal would overflow to infinity, so the result is held at 44100, while an infinite rate
// simply gives zero.
TEST(ParameterRules, ReferenceRateFactorForAnyRate) {
    using parameterRules::referenceRateFactor;
    EXPECT_EQ(referenceRateFactor(44100.0f), 1.0f);
    EXPECT_EQ(referenceRateFactor(96000.0f), 44100.0f / 96000.0f);
    EXPECT_EQ(referenceRateFactor(0.0f), 1.0f);
    EXPECT_EQ(referenceRateFactor(-48000.0f), 1.0f);
    EXPECT_EQ(referenceRateFactor(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_EQ(referenceRateFactor(std::numeric_limits<float>::denorm_min()), 44100.0f);
    EXPECT_EQ(referenceRateFactor(std::numeric_limits<float>::infinity()), 0.0f);
}

} // namespace
