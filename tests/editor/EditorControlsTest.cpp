// The editor's reactions to the program's own controls on an open
// (headless) window, through synthetic mouse events on the frame: wheels
// moving together under Lock, Range rescaling the wheels, the Control-click
// reset and the key menu; the host hears only of the control the user moved.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/editor/EditorFixture.h"

namespace {

namespace pi = parameterIndex;

using EditorWheels = OpenEditor;

// A plain drag is linear: 200 pixels up for the whole range.
TEST_F(EditorWheels, LockMovesTheOtherWheelAndOnlyTheMovedOneIsAutomated) {
    struct Case {
        bool lock;
        bool dragPitch;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "lock " << c.lock << ", dragging the " << (c.dragPitch ? "pitch" : "formant")
                                        << " wheel");
        hostSets(pi::pitchWheel, 0.5f);
        hostSets(pi::formantWheel, 0.5f);
        hostSets(pi::lockWheels, c.lock ? 1.0f : 0.0f);
        idle();
        AutomationLog::instance().clear();
        CControl* moved = c.dragPitch ? editor->wheelPitch : editor->wheelFormant;
        CControl* other = c.dragPitch ? editor->wheelFormant : editor->wheelPitch;
        const int32_t movedIndex = c.dragPitch ? pi::pitchWheel : pi::formantWheel;
        const int32_t otherIndex = c.dragPitch ? pi::formantWheel : pi::pitchWheel;
        const CPoint start = centreOf(moved);
        press(start);
        for (int dy = 10; dy <= 60; dy += 10) drag(CPoint(start.x, start.y - dy));
        release(CPoint(start.x, start.y - 60));

        EXPECT_NEAR(parameter(movedIndex), 0.8f, 1e-5f);
        EXPECT_NEAR(parameter(otherIndex), c.lock ? 0.8f : 0.5f, 1e-5f);
        const auto notices = AutomationLog::instance().taken();
        ASSERT_FALSE(notices.empty());
        for (const Automation& n : notices) EXPECT_EQ(n.index, movedIndex);
        EXPECT_NEAR(notices.back().value, 0.8f, 1e-5f);
        idle();
        EXPECT_NEAR(other->getValue(), c.lock ? 0.8f : 0.5f, 1e-5f) << "the other wheel shows it";
    }
}

TEST_F(EditorWheels, ControlClickResetsAWheelToTheCentre) {
    hostSets(pi::pitchWheel, 0.9f);
    idle();
    click(centreOf(editor->wheelPitch), kLButton | kControl);
    EXPECT_FLOAT_EQ(parameter(pi::pitchWheel), 0.5f);
    EXPECT_FLOAT_EQ(editor->wheelPitch->getValue(), 0.5f);
    const auto notices = AutomationLog::instance().taken();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].index, pi::pitchWheel);
    EXPECT_FLOAT_EQ(notices[0].value, 0.5f);
}

using EditorMenus = OpenEditor;

// Picking a Range entry keeps both wheels' shifts in semitones, clamped at
// the ends of the new scale, and makes the engine put the wheels there at once.
TEST_F(EditorMenus, RangeRescalesBothWheels) {
    struct Case {
        float rangeBefore;
        int entry;
        float pitch, pitchAfter;
        float formant, formantAfter;
    };
    const Case cases[] = {
        {5.0f / 7.0f, 6, 0.75f, 0.625f, 0.25f, 0.375f}, // "12" -> "24": +6 stays +6
        {6.0f / 7.0f, 0, 0.75f, 1.0f, 0.4f, 0.0f},      // "24" -> "1": +12 and -4.8 clamp to +1 and -1
        {0.95f, 5, 0.6f, 0.7f, 0.5f, 0.5f},             // a host's 0.95 counts as "24"
        {0.0f, 3, 0.0f, 0.375f, 1.0f, 0.625f},          // "1" -> "4": the ends move in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.rangeBefore << " -> entry " << c.entry);
        hostSets(pi::range, c.rangeBefore);
        hostSets(pi::pitchWheel, c.pitch);
        hostSets(pi::formantWheel, c.formant);
        idle();
        editor->engine->reapplyAll.store(0);
        AutomationLog::instance().clear();
        pick(editor->rangeMenu, c.entry);
        EXPECT_FLOAT_EQ(parameter(pi::range), float(c.entry) / 7.0f);
        EXPECT_NEAR(parameter(pi::pitchWheel), c.pitchAfter, 1e-6f);
        EXPECT_NEAR(parameter(pi::formantWheel), c.formantAfter, 1e-6f);
        EXPECT_EQ(editor->engine->reapplyAll.load(), 1);
        const auto notices = AutomationLog::instance().taken();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].index, pi::range);
        idle();
        EXPECT_EQ(editor->shownSkin(), c.entry);
        EXPECT_NEAR(editor->wheelPitch->getValue(), c.pitchAfter, 1e-6f);
    }
}

TEST_F(EditorMenus, AKeyMenuPickSetsTheOriginKey) {
    for (int key : {0, 13, 24, 48}) {
        SCOPED_TRACE(key);
        pick(editor->keyOriginMenu, key);
        EXPECT_FLOAT_EQ(parameter(pi::keyOrigin), float(key) / 49.0f);
        const auto notices = AutomationLog::instance().taken();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].index, pi::keyOrigin);
        EXPECT_FLOAT_EQ(notices[0].value, float(key) / 49.0f);
    }
}

TEST_F(EditorMenus, EveryParameterWithAControlHasItsControlAndTheLampNone) {
    for (int k = 0; k < kParameterCount; ++k)
        EXPECT_EQ(editor->controls[k] != nullptr, k != pi::keyConstant && k != pi::unused) << "parameter " << k;
    EXPECT_NE(editor->controls[pi::pitchWheel], editor->inputLamp);
    EXPECT_EQ(editor->controls[pi::pitchWheel], editor->wheelPitch);
    EXPECT_EQ(editor->getFrame()->getNbViews(), 20);
}

} // namespace
