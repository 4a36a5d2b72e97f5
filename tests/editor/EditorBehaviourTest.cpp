// The editor's reactions on an open (headless) window of a real effect:
// the Copy button, the skins, the lamp's timing, reopening, and parameter
// changes that arrive while the window is closed.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/Artwork.h"
#include "kit/BitmapCache.h"
#include "tests/editor/EditorFixture.h"

namespace {

namespace pi = parameterIndex;

using EditorCopy = OpenEditor;

TEST_F(EditorCopy, OneCompletedClickCopiesThePitchPhysicsOnceWithoutAutomation) {
    hostSets(pi::smooth, 0.1f);
    hostSets(pi::inertia, 0.2f);
    hostSets(pi::gravity, 0.3f);
    hostSets(pi::smoothTimbre, 0.9f);
    hostSets(pi::inertiaTimbre, 0.9f);
    hostSets(pi::gravityTimbre, 0.9f);
    idle();
    const CPoint button = centreOf(editor->copyButton);

    // Pressed, dragged off and released elsewhere: nothing.
    press(button);
    drag(CPoint(button.x + 60, button.y));
    release(CPoint(button.x + 60, button.y));
    EXPECT_FLOAT_EQ(parameter(pi::smoothTimbre), 0.9f);
    EXPECT_FLOAT_EQ(parameter(pi::inertiaTimbre), 0.9f);
    EXPECT_FLOAT_EQ(parameter(pi::gravityTimbre), 0.9f);

    click(button);
    EXPECT_FLOAT_EQ(parameter(pi::smoothTimbre), 0.1f);
    EXPECT_FLOAT_EQ(parameter(pi::inertiaTimbre), 0.2f);
    EXPECT_FLOAT_EQ(parameter(pi::gravityTimbre), 0.3f);
    EXPECT_TRUE(AutomationLog::instance().taken().empty()) << "neither the copies nor the button reach the host";

    // The knobs follow at the next idle.
    idle();
    EXPECT_FLOAT_EQ(editor->smoothTimbreKnob->getValue(), 0.1f);
    EXPECT_FLOAT_EQ(editor->inertiaTimbreKnob->getValue(), 0.2f);
    EXPECT_FLOAT_EQ(editor->gravityTimbreKnob->getValue(), 0.3f);

    // A second click after the pitch side changed copies again, once.
    hostSets(pi::smooth, 0.7f);
    click(button);
    EXPECT_FLOAT_EQ(parameter(pi::smoothTimbre), 0.7f);
}

using EditorSkins = OpenEditor;

TEST_F(EditorSkins, HostValuesAndOpeningPickTheSkin) {
    struct Case {
        float value;
        int whileOpen; // trunc(7 v), 6 from 1 up
        int atOpen;    // trunc(7 v + 0.5), capped at 6
    };
    const Case cases[] = {
        {0.0f, 0, 0}, {1.0f / 7.0f, 1, 1}, {0.25f, 1, 2}, {5.0f / 7.0f, 5, 5},
        {0.95f, 6, 6}, {1.0f, 6, 6},       {-0.5f, 0, 0}, {3.0f, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        hostSets(pi::range, c.value);
        idle();
        EXPECT_EQ(editor->shownSkin(), c.whileOpen);
        EXPECT_EQ(editor->getFrame()->getBackground(), editor->skins[c.whileOpen]);
        editor->close();
        editor->open(nullptr);
        EXPECT_EQ(editor->shownSkin(), c.atOpen);
        EXPECT_EQ(editor->getFrame()->getBackground(), editor->skins[c.atOpen]);
    }
    // A NaN from a host keeps the skin shown.
    hostSets(pi::range, 2.0f / 7.0f);
    idle();
    hostSets(pi::range, std::nanf(""));
    idle();
    EXPECT_EQ(editor->shownSkin(), 2);
}

TEST_F(EditorSkins, EachSkinIsItsOwnResourceAndThePanelSizeIsTheSkins) {
    for (int i = 0; i < kRangeEntryCount; ++i) {
        ASSERT_NE(editor->skins[i], nullptr);
        EXPECT_EQ(editor->skins[i]->getResourceID(), artwork::kSkins[i]);
        EXPECT_EQ(editor->skins[i]->getWidth(), kPanelWidth);
        EXPECT_EQ(editor->skins[i]->getHeight(), kPanelHeight);
    }
    ERect* rect = nullptr;
    ASSERT_TRUE(editor->getRect(&rect));
    EXPECT_EQ(rect->right - rect->left, kPanelWidth);
    EXPECT_EQ(rect->bottom - rect->top, kPanelHeight);
}

using EditorIdle = OpenEditor;

TEST_F(EditorIdle, TheLampPeriodLowersThePeakAndTheCaptionEvery40Milliseconds) {
    // The first idle after opening refreshed the lamp already (fixture).
    EXPECT_EQ(editor->captionFade, kCaptionFadeAtOpen - 1);
    editor->engine->inputPeak.store(1.0f);
    editor->idleAt(tick + 39 - kLampPeriodMilliseconds); // less than a period since the last refresh
    EXPECT_FLOAT_EQ(editor->engine->inputPeak.load(), 1.0f);
    const float expected[] = {0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f};
    for (float peak : expected) {
        idle();
        EXPECT_NEAR(editor->engine->inputPeak.load(), peak, 1e-6f);
    }
    EXPECT_EQ(editor->captionFade, kCaptionFadeAtOpen - 1 - 6);
    idle(400);
    EXPECT_EQ(editor->captionFade, 0) << "the fade stops at 0";
}

TEST_F(EditorIdle, TheLampKeepsItsPeriodAcrossATickCountWrapAndRefreshesWhenTheTickGoesBack) {
    editor->idleAt(0xFFFFFFF0u);
    editor->engine->inputPeak.store(1.0f);
    editor->idleAt(5); // 21 ms later, across the wrap
    EXPECT_FLOAT_EQ(editor->engine->inputPeak.load(), 1.0f);
    editor->idleAt(0x1A); // 42 ms
    EXPECT_NEAR(editor->engine->inputPeak.load(), 0.8f, 1e-6f);
    editor->idleAt(0x10); // an earlier tick: refreshed at once
    EXPECT_NEAR(editor->engine->inputPeak.load(), 0.6f, 1e-6f);
}

using EditorWindow = OpenEditor;

TEST_F(EditorWindow, ReopeningShowsTheCurrentParametersAndRestartsTheCaption) {
    idle(50);
    ASSERT_LT(editor->captionFade, kCaptionFadeAtOpen - 40);
    editor->close();
    EXPECT_FALSE(editor->isWindowOpen());
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->snapButton, nullptr) << "no pointer to a destroyed view stays behind";
    EXPECT_EQ(editor->controls[pi::snap], nullptr);

    // Changes while closed: shown by the next window.
    hostSets(pi::snap, 0.0f);
    hostSets(pi::mix, 0.25f);
    hostSets(pi::range, 1.0f / 7.0f);
    editor->close(); // a second close does nothing
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_EQ(editor->captionFade, kCaptionFadeAtOpen);
    EXPECT_FLOAT_EQ(editor->snapButton->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(editor->mixKnob->getValue(), 0.25f);
    EXPECT_EQ(editor->shownSkin(), 1);
}

TEST_F(EditorWindow, ParametersSetOnAnyThreadReachTheControlsAtTheNextIdle) {
    hostSets(pi::mix, 0.125f);
    hostSets(pi::lockWheels, 1.0f);
    hostSets(pi::unused, 0.5f);
    hostSets(42, 0.5f);
    EXPECT_FLOAT_EQ(editor->mixKnob->getValue(), 1.0f) << "nothing is touched outside idle";
    idle();
    EXPECT_FLOAT_EQ(editor->mixKnob->getValue(), 0.125f);
    EXPECT_FLOAT_EQ(editor->lockButton->getValue(), 1.0f);
}

TEST_F(EditorWindow, AUserClickIsReportedToTheHostUnderItsParameter) {
    const float before = parameter(pi::preserveFormants);
    click(centreOf(editor->preserveFormantsButton));
    const float after = before != 0.0f ? 0.0f : 1.0f;
    EXPECT_FLOAT_EQ(parameter(pi::preserveFormants), after);
    const auto notices = AutomationLog::instance().taken();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].index, pi::preserveFormants);
    EXPECT_FLOAT_EQ(notices[0].value, after);
}

} // namespace

namespace {

// Instances share one decoded copy of each resource: a second effect and its
// window decode nothing, and the last one gone releases everything, whether
// or not a window was ever open.
TEST(EditorArtwork, SharedByInstancesAndReleasedWithTheLast) {
    ASSERT_EQ(bitmapcache::heldCount(), 0);
    const long decodesBefore = bitmapcache::decodeCount();
    auto first = std::make_unique<EffectVST>(&recordingHost);
    EXPECT_EQ(bitmapcache::heldCount(), 10) << "seven skins, the wheel strip, the digit strip, the glow dot";
    auto* firstEditor = static_cast<EffectEditor*>(first->getEditor());
    firstEditor->open(nullptr);
    EXPECT_EQ(bitmapcache::heldCount(), 10 + 13) << "and the window's controls' bitmaps";
    const long decodesWithOne = bitmapcache::decodeCount();
    EXPECT_EQ(decodesWithOne - decodesBefore, 23);

    auto second = std::make_unique<EffectVST>(&recordingHost);
    auto* secondEditor = static_cast<EffectEditor*>(second->getEditor());
    secondEditor->open(nullptr);
    EXPECT_EQ(bitmapcache::decodeCount(), decodesWithOne);
    EXPECT_EQ(secondEditor->skins[3], firstEditor->skins[3]);

    firstEditor->close();
    EXPECT_EQ(bitmapcache::heldCount(), 23) << "the second window still uses them";
    first.reset();
    secondEditor->close();
    EXPECT_EQ(bitmapcache::heldCount(), 10);
    second.reset();
    EXPECT_EQ(bitmapcache::heldCount(), 0);

    // An effect whose window never opened releases its ten as well.
    auto never = std::make_unique<EffectVST>(&recordingHost);
    never.reset();
    EXPECT_EQ(bitmapcache::heldCount(), 0);
}

} // namespace
