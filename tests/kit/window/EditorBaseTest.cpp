// AEffGUIEditor through the effect's dispatcher, headless: size before open,
// knob mode, keys, edit gestures reaching the host, the idle guard, a bad
// parent window, and host values arriving from another thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kit/UiThread.h"
#include "tests/kit/window/KitTestEffect.h"

namespace {

// The host callback is a plain function without a context pointer of ours, so its record has to
// live outside the fixture.
std::vector<int32_t> hostCalls;

intptr_t VSTCALLBACK recordingHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    // Answered before recording, so version queries do not show up in the call list that tests
    // compare exactly.
    if (opcode == audioMasterVersion) return 2400;
    hostCalls.push_back(opcode);
    return 0;
}

struct EditorFixture : ::testing::Test {
    // Must stay the first member: record and editor are both taken from it, and it owns what they
    // point to.
    kittest::KitTestEffect effect{&recordingHost};
    AEffect* record = effect.getAeffect();
    kittest::KitTestEditor* editor = static_cast<kittest::KitTestEditor*>(effect.getEditor());

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0) {
        return record->dispatcher(record, opcode, index, value, ptr, opt);
    }
    // Runs after the members are built, so calls the effect made to the host during construction
    // are dropped.
    void SetUp() override { hostCalls.clear(); }
};

TEST_F(EditorFixture, SizeBeforeOpenKnobModeAndKeys) {
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, kittest::kWidth);
    EXPECT_EQ(rect->bottom, kittest::kHeight);
    EXPECT_EQ(dispatch(effSetEditKnobMode, 0, 0), 1);
    EXPECT_EQ(editor->getKnobMode(), VSTGUIEditorInterface::kCircularMode);

    ASSERT_EQ(dispatch(effEditOpen, 0, 0, nullptr), 1); // no parent: headless
    ASSERT_NE(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getKnobMode(), VSTGUIEditorInterface::kLinearMode) << "the test editor sets linear on open";
    // Keys go to the view under the pointer, so the pointer has to be moved over the knob before
    // the key is sent.
    CPoint over{40, 40};
    editor->getFrame()->onMouseMoved(over, 0);
    EXPECT_EQ(dispatch(effEditKeyDown, 0, VKEY_UP, nullptr, 0.0f), 1);
    EXPECT_FLOAT_EQ(effect.getParameter(0), 0.6f) << "a host key reaches the knob under the pointer";
    EXPECT_EQ(dispatch(effEditKeyDown, 0, VKEY_F1, nullptr, 0.0f), 0) << "unused keys are given back";
    dispatch(effEditClose);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(dispatch(effEditKeyDown, 0, VKEY_UP, nullptr, 0.0f), 0) << "no window, no key";
}

TEST_F(EditorFixture, DragGesturesReachTheHostAsBeginAutomateEnd) {
    dispatch(effEditOpen, 0, 0, nullptr);
    CFrame* frame = editor->getFrame();
    CPoint p{40, 40};
    frame->onMouseDown(p, kLButton);
    // Ten pixels up in linear mode raises the value to 0.55. The list below is compared whole, so
    // an extra or missing automate call fails the test.
    CPoint q{40, 30};
    frame->onMouseMoved(q, kLButton);
    frame->onMouseUp(q, 0);
    EXPECT_EQ(hostCalls, (std::vector<int32_t>{audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit}));
    EXPECT_FLOAT_EQ(effect.getParameter(0), 0.55f);
}

TEST_F(EditorFixture, IdleGuardKeepsTheFrameFromRunningTwice) {
    dispatch(effEditOpen, 0, 0, nullptr);
    dispatch(effEditIdle);
    CAnimKnob* knob = editor->getKnob();
    // Makes the knob dirty without drawing it, so the flag tells whether an idle call really
    // reached the frame.
    knob->setValue(0.9f);
    ASSERT_TRUE(knob->isDirty());
    editor->setInIdleStuff(true); // as while the frame runs its own idle work
    dispatch(effEditIdle);
    EXPECT_TRUE(knob->isDirty()) << "guarded: nothing redrawn";
    editor->setInIdleStuff(false);
    dispatch(effEditIdle);
    EXPECT_FALSE(knob->isDirty());
}

TEST_F(EditorFixture, HostValuesFromAnotherThreadOnlyRecordAndRedrawLater) {
    dispatch(effEditOpen, 0, 0, nullptr);
    dispatch(effEditIdle);
    // The counter is not reset here, so the test compares it with its earlier reading instead of
    // with zero.
    const long before = uithread::violationCount();
    std::thread audio([&] {
        // Calls through the effect record, as a host would. The last pass sets 100 / 100 = 1.0,
        // which is why the knob must end on its last frame, kFrames - 1.
        for (int i = 0; i <= 100; ++i) record->setParameter(record, 0, float(i) / 100.0f);
    });
    audio.join();
    EXPECT_EQ(uithread::violationCount(), before);
    EXPECT_FALSE(editor->getKnob()->isDirty()) << "the values wait for idle, off the views";
    dispatch(effEditIdle);
    // Clean again because this idle both hands the waiting value to the knob and draws it; the
    // frame index proves that the value arrived.
    EXPECT_FALSE(editor->getKnob()->isDirty());
    EXPECT_EQ(editor->getKnob()->frameIndex(), kittest::kFrames - 1);
}

TEST_F(EditorFixture, ABadParentWindowFallsBackToNoWindow) {
    // An id no window has: the kit must not end the process (X11) or fail.
    ASSERT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x7ffffff0))), 1);
    ASSERT_NE(editor->getFrame(), nullptr);
    dispatch(effEditIdle);
    dispatch(effEditClose);
    // A failed parent must leave no state behind that blocks a later open.
    ASSERT_EQ(dispatch(effEditOpen, 0, 0, nullptr), 1); // and opens again
    dispatch(effEditClose);
}

TEST_F(EditorFixture, EditingCallsWithoutAnOpenWindowDoNothing) {
    dispatch(effEditIdle);
    dispatch(effEditClose);
    // The parameter belongs to the effect, so it has to change even with no knob to show it.
    record->setParameter(record, 0, 0.3f);
    EXPECT_FLOAT_EQ(effect.getParameter(0), 0.3f);
    EXPECT_EQ(dispatch(effEditKeyDown, 0, VKEY_UP, nullptr, 0.0f), 0);
}

} // namespace
