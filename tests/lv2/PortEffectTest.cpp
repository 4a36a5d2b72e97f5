// The editor's stand-in effect in the LV2 UI: what the editor changes goes to
// the host once, with its gestures around it; what the host and the plug-in
// report is shown and never sent back; the plug-in's own reports give way to
// the user's change for a moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ParameterIndex.h"
#include "lv2/ui/PortEffect.h"
#include "platform/TickCount.h"

namespace {

namespace pi = parameterIndex;

struct Taken {
    std::vector<std::string> calls;
    void from(PortEffect& effect) {
        effect.takeChanges([&](int32_t i, bool on) { calls.push_back("touch " + std::to_string(i) + (on ? " on" : " off")); },
                           [&](int32_t i, float v) { calls.push_back("write " + std::to_string(i) + " " + std::to_string(v)); });
    }
};

TEST(PortEffect, TheEditorsChangesGoToTheHostOnceBetweenTheirGestures) {
    PortEffect effect;
    effect.beginEdit(pi::mix);
    effect.setParameterAutomated(pi::mix, 0.25f);
    effect.setParameterAutomated(pi::mix, 0.75f); // the latest value wins
    effect.endEdit(pi::mix);
    effect.setParameter(pi::formantWheel, 0.5f); // a follower, no gesture
    Taken taken;
    taken.from(effect);
    EXPECT_EQ(taken.calls, (std::vector<std::string>{"touch 1 on", "write 1 0.750000", "write 12 0.500000", "touch 1 off"}));
    EXPECT_EQ(effect.getParameter(pi::mix), 0.75f);
    Taken again;
    again.from(effect);
    EXPECT_TRUE(again.calls.empty());

    // Let go and taken hold of again before the host's idle: one long touch.
    effect.beginEdit(pi::smooth);
    effect.endEdit(pi::smooth);
    effect.beginEdit(pi::smooth);
    Taken held;
    held.from(effect);
    EXPECT_EQ(held.calls, (std::vector<std::string>{"touch 2 on"}));
}

TEST(PortEffect, HostAndPluginReportsAreShownAndNotSentBack) {
    PortEffect effect;
    effect.hostChanged(pi::range, 0.0f);
    EXPECT_EQ(effect.getParameter(pi::range), 0.0f);
    const uint32_t now = tickCountMilliseconds() + 2 * PortEffect::kUserWinsMilliseconds;
    effect.pluginHolds(pi::keyConstant, 0.25f, now);
    EXPECT_EQ(effect.getParameter(pi::keyConstant), 0.25f);
    effect.hostChanged(-1, 1.0f);
    effect.hostChanged(kParameterCount, 1.0f);
    Taken taken;
    taken.from(effect);
    EXPECT_TRUE(taken.calls.empty());
}

TEST(PortEffect, ThePluginsReportsWaitWhileTheUserMovesTheControl) {
    PortEffect effect;
    const uint32_t moved = tickCountMilliseconds();
    effect.pluginHolds(pi::pitchWheel, 0.5f, moved + 2 * PortEffect::kUserWinsMilliseconds); // seen before
    effect.setParameter(pi::pitchWheel, 0.7f); // the user's drag
    effect.pluginHolds(pi::pitchWheel, 0.5f, moved); // a report from before the plug-in took it
    effect.pluginHolds(pi::pitchWheel, 0.6f, moved); // a MIDI bend made meanwhile
    EXPECT_EQ(effect.getParameter(pi::pitchWheel), 0.7f);
    // The same report after the user's moment: the plug-in holds the bend.
    effect.pluginHolds(pi::pitchWheel, 0.6f, moved + PortEffect::kUserWinsMilliseconds + 100);
    EXPECT_EQ(effect.getParameter(pi::pitchWheel), 0.6f);
    // Had it taken the user's value, its report changes nothing.
    effect.setParameter(pi::pitchWheel, 0.8f);
    effect.pluginHolds(pi::pitchWheel, 0.8f, tickCountMilliseconds() + PortEffect::kUserWinsMilliseconds + 100);
    EXPECT_EQ(effect.getParameter(pi::pitchWheel), 0.8f);
}

} // namespace
