#pragma once
// An EffectVST built into the test, with its EffectEditor open on a headless
// frame, a host that records the automation notices it receives, and
// synthetic mouse input through the frame.
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "editor/EffectEditor.h"
#include "kit/CControl.h"
#include "kit/CFrame.h"
#include "plugin/EffectVST.h"

struct Automation {
    int32_t index;
    float value;
};

// The automation notices of every effect in the test program, in order.
class AutomationLog {
public:
    static AutomationLog& instance();
    void add(int32_t index, float value);
    std::vector<Automation> taken(); // and cleared
    void clear() { taken(); }

private:
    std::mutex mutex;
    std::vector<Automation> notices;
};

intptr_t VSTCALLBACK recordingHost(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                   float opt);

class OpenEditor : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The idles of a window: ticks 40 ms apart from a fixed start.
    void idle(int times = 1);
    // The effect's own setParameter, as a host's automation or a program does.
    void hostSets(int32_t index, float value) { effect->setParameter(index, value); }
    float parameter(int32_t index) { return effect->getParameter(index); }

    void press(CPoint where, long buttons = kLButton);
    void drag(CPoint to, long buttons = kLButton);
    void release(CPoint where, long buttons = kLButton);
    void click(CPoint where, long buttons = kLButton);
    // Opens the menu's pop-up with a click and clicks its entry `entry`.
    void pick(CControl* menu, int entry);
    static CPoint centreOf(const CControl* control);

    std::unique_ptr<EffectVST> effect;
    EffectEditor* editor = nullptr;
    uint32_t tick = 100000;
};
