// The wheels' motion sample by sample: glide, physics, settling and parking,
// the constant transposition and the origin key. The per-sample steps are
// driven directly, as processBlock drives them, under the engine's
// floating-point mode.

#include <cmath>

#include "EngineTestSupport.h"
#include "engine/FloatModeGuard.h"

using namespace engineTest;

namespace {

// An engine with both wheels parked on `start` and then given `target`.
std::unique_ptr<AudioEngine> wheelsStepping(float start, float target, float smooth, float inertia, float gravity,
                                            float rate = 44100.0f) {
    // The order makes the step: parkWheels rests both wheels on the start values, and the target
    // stored after it reaches them only through applyPending, which leaves the positions at the
    // start and the aim elsewhere.
    auto engine = std::make_unique<AudioEngine>();
    engine->storeParameter(7, 0.0f); // no snapping: targets are the values
    engine->storeParameter(17, 0.0f);
    engine->storeParameter(0, start);
    engine->storeParameter(12, start);
    engine->prepare(0, rate);
    engine->parkWheels();
    // Each pair in these three loops holds the pitch wheel's parameter and then the formant
    // wheel's, so both wheels get the same settings.
    for (int i : {2, 13})
        engine->storeParameter(i, smooth);
    for (int i : {3, 14})
        engine->storeParameter(i, inertia);
    for (int i : {4, 15})
        engine->storeParameter(i, gravity);
    engine->storeParameter(0, target);
    engine->storeParameter(12, target);
    applyPending(*engine);
    return engine;
}

TEST(WheelDynamics, WithoutPhysicsThePositionIsTheGlide) {
    FloatModeGuard floatMode;
    auto engine = wheelsStepping(0.5f, 0.8f, 0.5f, 0.5f, 1.0f);
    const float step = engine->pitchGlideStep;
    // The expected glide is built by the same repeated float additions as the engine's. Computing
    // 0.5 + t * step would round differently and fail the exact comparison.
    float expectedGlide = 0.5f;
    for (int t = 0; t < 20000; ++t) {
        engine->stepPitchWheel();
        expectedGlide = expectedGlide + step > 0.8f ? 0.8f : expectedGlide + step;
        ASSERT_EQ(engine->pitchGlide, expectedGlide) << "sample " << t;
        ASSERT_EQ(engine->pitchPosition.load(), engine->pitchGlide) << "sample " << t;
        ASSERT_EQ(engine->pitchVelocity, 0.0) << "sample " << t;
    }
    EXPECT_EQ(engine->pitchPosition.load(), 0.8f);
    // A count above 0 shows that 20000 samples were enough to arrive and begin settling.
    EXPECT_GT(engine->pitchSettleCount.load(), 0.0);
}

TEST(WheelDynamics, GlideReachesTheAimFromEitherSideWithoutPassingIt) {
    FloatModeGuard floatMode;
    for (float target : {0.1f, 0.9f}) {
        auto engine = wheelsStepping(0.5f, target, 0.0f, 0.5f, 1.0f);
        engine->pitchGlide = 0.5f; // Smooth 0 jumped it; start the glide from the wheel instead
        int samples = 0;
        // The limit of 1000 ends the loop if the glide never lands exactly on the target; the
        // check after the loop then fails instead of the test hanging.
        while (engine->pitchGlide != target && samples < 1000) {
            const float before = engine->pitchGlide;
            engine->stepPitchWheel();
            // The factor 1.0001 leaves room for the rounding of the float additions and of this
            // subtraction.
            ASSERT_LE(std::fabs(engine->pitchGlide - before), 0.0016f * 1.0001f);
            ASSERT_LE(std::fabs(engine->pitchGlide - target), std::fabs(before - target));
            ++samples;
        }
        EXPECT_EQ(engine->pitchGlide, target);
        // 0.4 / 0.0016 is 250; accumulated rounding can leave a tiny remainder that takes one
        // sample more, or save one.
        EXPECT_NEAR(samples, 250, 1) << "0.4 at 0.0016 per sample";
    }
}

TEST(WheelDynamics, PhysicsFromRestAcceleratesAndOvershoots) {
    FloatModeGuard floatMode;
    // gravity 0, Inertia 0 at 44100 Hz, at rest 0.5 below the aim; Smooth 0
    // puts the glide on the aim at once.
    auto engine = wheelsStepping(0.0f, 0.5f, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(engine->pitchGlide, 0.5f);
    // The replay below uses these two constants as literals, so they are checked first: a changed
    // constant then fails here and not as a puzzling velocity mismatch.
    ASSERT_EQ(engine->pitchAcceleration, 5e-10);
    ASSERT_EQ(engine->pitchDamping, 0.99999);

    double velocity = 0.0;
    float highest = 0.0f;
    bool passed = false, turnedBack = false;
    for (int t = 0; t < 200000 && !turnedBack; ++t) {
        const float before = engine->pitchPosition.load();
        engine->stepPitchWheel();
        // The replay holds only while the force points up. The flag is updated after the step, so
        // the sample that crosses the aim is still compared: its push was chosen while the wheel
        // was below.
        if (!passed) {
            // Below the aim the force pushes up: the velocity grows by 5e-10, then is damped.
            velocity = (velocity + 5e-10) * 0.99999;
            ASSERT_EQ(engine->pitchVelocity, velocity) << "sample " << t;
            // Starting from 0 makes a strict rise possible from the first sample. Floats are dense
            // near 0, while next to 0.5 they lie about 6e-8 apart and an advance near 5e-10 would
            // round away.
            ASSERT_GT(engine->pitchPosition.load(), before) << "sample " << t;
        }
        const float now = engine->pitchPosition.load();
        passed = passed || now > 0.5f;
        highest = std::fmax(highest, now);
        // The first position below the highest one after the crossing marks the turning point and
        // ends the loop, so highest is then the peak of the first overshoot.
        turnedBack = passed && now < highest;
    }
    EXPECT_TRUE(passed) << "the wheel passes its aim";
    EXPECT_TRUE(turnedBack) << "and swings back";
    EXPECT_GT(highest, 0.6f);
}

TEST(WheelDynamics, ParksExactlyOnTheAimAfter4001SettledSamples) {
    FloatModeGuard floatMode;
    auto engine = wheelsStepping(0.5f, 0.5f, 0.5f, 0.5f, 0.0f);
    // Just off the aim, slow enough to count as settled from the first sample.
    // (A swing that lands exactly on the glide stops there, so this start is
    // one that keeps swinging.)
    engine->pitchPosition.store(0.5f + 2e-6f);
    engine->pitchVelocity = 0.0;
    // Clearing the count makes it equal the loop's sample number t below.
    engine->pitchSettleCount.store(0.0);
    int offAim = 0;
    for (int t = 1; t <= 4000; ++t) {
        engine->stepPitchWheel();
        ASSERT_EQ(engine->pitchSettleCount.load(), static_cast<double>(t));
        // Looks at samples 3501 to 4000 only. At least one of them off the aim proves that the
        // exact 0.5 after the next step comes from parking and not from the swing having died out.
        offAim += t > 3500 && engine->pitchPosition.load() != 0.5f;
    }
    ASSERT_GT(offAim, 0) << "still swinging by a little before parking";
    engine->stepPitchWheel();
    EXPECT_EQ(engine->pitchSettleCount.load(), 4001.0);
    EXPECT_EQ(engine->pitchPosition.load(), 0.5f);
    EXPECT_EQ(engine->pitchGlide, 0.5f);
    // Further steps must not set a parked wheel moving again, even though physics is on at gravity
    // 0.
    for (int t = 0; t < 1000; ++t)
        engine->stepPitchWheel();
    EXPECT_EQ(engine->pitchPosition.load(), 0.5f);
}

TEST(WheelDynamics, SettleCountRestartsWhenTheTargetChanges) {
    FloatModeGuard floatMode;
    auto engine = wheelsStepping(0.5f, 0.5f, 0.5f, 0.5f, 1.0f);
    for (int t = 0; t < 5000; ++t)
        engine->stepPitchWheel();
    EXPECT_GE(engine->pitchSettleCount.load(), kSettledSamples);
    // The value stored is the one already in force, so it is applying the parameter that restarts
    // the count, not a difference in value.
    engine->storeParameter(0, 0.5f);
    applyPending(*engine);
    EXPECT_EQ(engine->pitchSettleCount.load(), 0.0);
}

TEST(WheelDynamics, KeyConstMovesThePitchWheelAndWithLockTheFormantWheel) {
    FloatModeGuard floatMode;
    for (float lock : {0.0f, 1.0f}) {
        auto engine = wheelsStepping(0.5f, 0.5f, 0.0f, 0.5f, 1.0f);
        engine->storeParameter(16, lock);
        engine->storeParameter(9, 0.25f); // constantSemitones 8
        applyPending(*engine);
        ASSERT_EQ(engine->constantSemitones, 8);
        // At Smooth 0 the glide moves 0.0016 per sample, so the rise of 8/24, about 0.333, takes
        // some 209 samples; 2000 leave ample time to arrive.
        for (int t = 0; t < 2000; ++t) {
            engine->stepPitchWheel();
            engine->stepFormantWheel();
        }
        // One semitone is 1/24 of the wheel's scale, so the aim is 0.5 + 0.3333 = 0.8333. The
        // product with 1/24 is kept because the comparison is exact and a plain 8/24 may round
        // differently.
        const float raised = 0.5f + 8.0f * (1.0f / 24.0f);
        EXPECT_EQ(engine->pitchPosition.load(), raised) << "lock " << lock;
        EXPECT_FLOAT_EQ((engine->pitchPosition.load() - 0.5f) * 24.0f, 8.0f);
        EXPECT_EQ(engine->formantPosition.load(), lock != 0.0f ? raised : 0.5f) << "lock " << lock;
        EXPECT_EQ(engine->pitchTarget.load(), 0.5f) << "the target itself is unchanged";
    }
}

TEST(WheelDynamics, ParkWheelsPutsBothWheelsAtRestOnTheirTargets) {
    FloatModeGuard floatMode;
    auto engine = wheelsStepping(0.5f, 0.9f, 0.5f, 0.5f, 0.3f);
    engine->storeParameter(9, 0.25f);
    engine->storeParameter(16, 1.0f);
    applyPending(*engine);
    for (int t = 0; t < 300; ++t) {
        engine->stepPitchWheel();
        engine->stepFormantWheel();
    }
    // Without a moving wheel the zero velocities expected after parking would prove nothing.
    ASSERT_NE(engine->pitchVelocity, 0.0);
    // Parking leaves the settle count as it is, so the value from before the call is what the last
    // check expects.
    const double settleBefore = engine->pitchSettleCount.load();
    engine->parkWheels();
    // This comes to about 1.233: the transposition may carry the parked wheel past 1, and no clamp
    // is applied.
    EXPECT_EQ(engine->pitchPosition.load(), 0.9f + 8.0f * (1.0f / 24.0f));
    EXPECT_EQ(engine->pitchGlide, engine->pitchPosition.load());
    EXPECT_EQ(engine->formantPosition.load(), 0.9f) << "parked without the lock share";
    EXPECT_EQ(engine->formantGlide, 0.9f);
    EXPECT_EQ(engine->pitchVelocity, 0.0);
    EXPECT_EQ(engine->formantVelocity, 0.0);
    EXPECT_EQ(engine->pitchSettleCount.load(), settleBefore);
}

TEST(WheelDynamics, PhysicsSwitchesOffAtGravityOneAndForNaN) {
    FloatModeGuard floatMode;
    // NaN compares false with every number, so a condition of the form gravity < 1 treats it like
    // 1.0 and 1.5.
    for (float gravity : {1.0f, 1.5f, std::nanf("")}) {
        auto engine = wheelsStepping(0.5f, 0.7f, 0.5f, 0.5f, gravity);
        for (int t = 0; t < 1000; ++t) {
            engine->stepPitchWheel();
            ASSERT_EQ(engine->pitchPosition.load(), engine->pitchGlide);
        }
    }
    // The counterpart just below 1: here position and glide must differ, which shows that the
    // equality above really comes from the gravity setting.
    auto swinging = wheelsStepping(0.5f, 0.7f, 0.5f, 0.5f, 0.99f);
    swinging->stepPitchWheel();
    swinging->stepPitchWheel();
    EXPECT_NE(swinging->pitchPosition.load(), swinging->pitchGlide);
}

} // namespace
