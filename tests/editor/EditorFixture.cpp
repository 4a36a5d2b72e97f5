/*
 * Runs a real effect and its editor without a visible window. Input goes in through the frame, so
 * clicks and drags take the same route as a user's, and automation comes back through the host
 * callback into one log shared by the whole test program. Because of that sharing, the log is
 * emptied around each test.
 */
#include "tests/editor/EditorFixture.h"

#include "kit/COptionMenu.h"

AutomationLog& AutomationLog::instance() {
    static AutomationLog log;
    return log;
}

void AutomationLog::add(int32_t index, float value) {
    std::lock_guard lock(mutex);
    notices.push_back({index, value});
}

std::vector<Automation> AutomationLog::taken() {
    std::lock_guard lock(mutex);
    // Copying out and emptying happen under one lock, so no notice added in between is lost.
    return std::exchange(notices, {});
}

intptr_t VSTCALLBACK recordingHost(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
    if (opcode == audioMasterVersion) return kVstVersion;
    if (opcode == audioMasterAutomate) AutomationLog::instance().add(index, opt);
    return 0;
}

void OpenEditor::SetUp() {
    effect = std::make_unique<EffectVST>(&recordingHost);
    editor = static_cast<EffectEditor*>(effect->getEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->open(nullptr));
    // The first idle uses up the refresh due after opening, and the log is cleared last so a test
    // sees only its own notices.
    idle();
    AutomationLog::instance().clear();
}

void OpenEditor::TearDown() {
    effect.reset();
    AutomationLog::instance().clear();
}

void OpenEditor::idle(int times) {
    // The tick carries over between calls, so time never restarts within a test.
    for (int i = 0; i < times; ++i, tick += kLampPeriodMilliseconds) editor->idleAt(tick);
}

void OpenEditor::press(CPoint where, long buttons) { editor->getFrame()->onMouseDown(where, buttons); }
void OpenEditor::drag(CPoint to, long buttons) { editor->getFrame()->onMouseMoved(to, buttons); }
void OpenEditor::release(CPoint where, long buttons) { editor->getFrame()->onMouseUp(where, buttons); }

void OpenEditor::click(CPoint where, long buttons) {
    press(where, buttons);
    release(where, buttons);
}

void OpenEditor::pick(CControl* menu, int entry) {
    auto* options = dynamic_cast<COptionMenu*>(menu);
    ASSERT_NE(options, nullptr);
    click(centreOf(menu));
    ASSERT_TRUE(options->isPopupOpen());
    const optionmenu::PopupLayout layout = options->popupLayout(editor->getFrame()->getViewSize());
    const CRect cell = layout.cell(entry);
    click(CPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    EXPECT_FALSE(options->isPopupOpen());
}

CPoint OpenEditor::centreOf(const CControl* control) {
    const CRect& r = control->getViewSize();
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
