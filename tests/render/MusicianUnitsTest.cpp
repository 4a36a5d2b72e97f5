// Semitones and percent onto Sondrel's parameters, for every Range entry.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/sondrel-render/MusicianUnits.h"

namespace p = sondrel_parameters;

namespace {

// Returns the value of the last write to `index`, or `otherwise` when the plan leaves that
// parameter alone. The default of -1 lies outside the 0..1 values expected below, so comparing
// with -1.0f asserts that nothing was written.
float written(const MusicianPlan& plan, int index, float otherwise = -1.0f) {
    float value = otherwise;
    for (const ParameterWrite& w : plan.writes)
        if (w.index == index)
            value = w.value;
    return value;
}

} // namespace

TEST(MusicianUnits, RangeEntriesAndTheirSpans) {
    // An entry holds from its own value up to the next one: 0.1 is below 1/7 and still gives 2,
    // 0.99 is above 6/7 and still gives 48. Exactly 1, anything beyond either end and NaN give no
    // span.
    const struct {
        float value;
        std::optional<int> span;
    } cases[] = {
        {0.0f, 2},         {1.0f / 7, 4},  {2.0f / 7, 6},      {3.0f / 7, 8},      {4.0f / 7, 12},
        {0.71428573f, 24}, {5.0f / 7, 24}, {0.85714287f, 48},  {0.99f, 48},        {0.1f, 2},
        {1.0f, std::nullopt}, {-0.01f, std::nullopt}, {1.5f, std::nullopt}, {NAN, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rangeSpanSemitones(c.value), c.span) << "Range value " << c.value;
}

TEST(MusicianUnits, ShiftsBecomeWheelValuesAndLeaveSnapOnlyOnItsGrid) {
    // The wheel is 0.5 + semitones / span, so 5 semitones in a span of 24 give 0.5 + 5/24, about
    // 0.708. The sum is made in double and then narrowed to float, which the exact comparison
    // below depends on.
    const struct {
        float range;
        double semitones;
        float wheel;
        bool snapOff;
    } cases[] = {
        {0.71428573f, 0.0, 0.5f, false},
        {0.71428573f, 5.0, float(0.5 + 5.0 / 24), false},
        {0.71428573f, -12.0, 0.0f, false},
        {0.71428573f, 12.0, 1.0f, false},
        {0.71428573f, 0.25, float(0.5 + 0.25 / 24), true},
        {0.0f, 1.0, 1.0f, false},
        {0.0f, -0.5, 0.25f, true},
        {4.0f / 7, 6.0, 1.0f, false},
        {0.85714287f, 2.0, float(0.5 + 2.0 / 48), false},
        {0.85714287f, 3.0, float(0.5 + 3.0 / 48), true}, // the widest Range snaps to 2 semitones
        {0.85714287f, -24.0, 0.0f, false},
    };
    for (const auto& c : cases) {
        MusicianSettings pitch;
        pitch.pitchSemitones = c.semitones;
        MusicianPlan plan = planMusicianSettings(pitch, c.range);
        ASSERT_TRUE(plan.ok) << plan.error;
        EXPECT_EQ(written(plan, p::pitchWheel), c.wheel) << c.semitones << " semitones, Range " << c.range;
        // Snap is written, as 0, only for a shift off the grid, such as 0.25 semitones; on the
        // grid the plan must not touch it.
        EXPECT_EQ(written(plan, p::snap), c.snapOff ? 0.0f : -1.0f) << c.semitones << " semitones";
        EXPECT_EQ(written(plan, p::preserveFormants), -1.0f) << "pitch alone leaves the formant switch";

        MusicianSettings formant;
        formant.formantSemitones = c.semitones;
        plan = planMusicianSettings(formant, c.range);
        ASSERT_TRUE(plan.ok) << plan.error;
        EXPECT_EQ(written(plan, p::formantWheel), c.wheel);
        EXPECT_EQ(written(plan, p::snapTimbre), c.snapOff ? 0.0f : -1.0f);
        EXPECT_EQ(written(plan, p::snap), -1.0f) << "the formant wheel has its own Snap";
        EXPECT_EQ(written(plan, p::preserveFormants), 1.0f) << "a formant shift preserves formants";
    }
}

TEST(MusicianUnits, RefusesShiftsOutsideTheRangeAndUnusableRanges) {
    // The limit is half the span on either side, so a span of 24 admits -12 to +12 and 12.001 is
    // refused. Range 1.0 selects no span, which refuses even a shift of 0.
    const struct {
        float range;
        double pitch;
        const char* message;
    } cases[] = {
        {0.71428573f, 12.001, "outside the Range of +-12"},
        {0.71428573f, -13.0, "outside the Range of +-12"},
        {0.0f, 1.5, "outside the Range of +-1"},
        {0.85714287f, 24.5, "outside the Range of +-24"},
        {1.0f, 0.0, "selects no span"},
    };
    for (const auto& c : cases) {
        MusicianSettings s;
        s.pitchSemitones = c.pitch;
        MusicianPlan plan = planMusicianSettings(s, c.range);
        EXPECT_FALSE(plan.ok) << c.pitch;
        EXPECT_NE(plan.error.find(c.message), std::string::npos) << plan.error;
        // With the pitch cleared, only the formant shift can cause the second refusal.
        s.pitchSemitones.reset();
        s.formantSemitones = c.pitch;
        EXPECT_FALSE(planMusicianSettings(s, c.range).ok);
    }
}

TEST(MusicianUnits, MixAndPreserveNeedNoRange) {
    MusicianSettings s;
    s.mixPercent = 35.0;
    s.preserveFormants = true;
    // Range 1.0 would refuse a shift, so success here shows that Range is not consulted when
    // neither wheel is asked for.
    MusicianPlan plan = planMusicianSettings(s, 1.0f);
    ASSERT_TRUE(plan.ok) << plan.error;
    EXPECT_EQ(written(plan, p::mix), 0.35f);
    EXPECT_EQ(written(plan, p::preserveFormants), 1.0f);
    // Exactly two writes, so no wheel or Snap value slipped in.
    EXPECT_EQ(plan.writes.size(), 2u);
}
