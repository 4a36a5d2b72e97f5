#include "lv2/ui/PortEffect.h"

#include <bit>

#include "platform/TickCount.h"

// One program, as the plug-in has; no host callback: automation notices and
// edit gestures go nowhere, the host hears of changes through takeChanges.
PortEffect::PortEffect() : AudioEffectX(nullptr, 1, kParameterCount) {
    // The editor registers itself with this effect, which deletes it.
    editorOfPanel = new EffectEditor(this, engine);
}

void PortEffect::hostChanged(int32_t index, float value) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kParameterCount)) return;
    engine->storeParameter(index, value);
    editorOfPanel->setParameter(index, value);
}

void PortEffect::setParameter(int32_t index, float value) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kParameterCount)) return;
    engine->storeParameter(index, value);
    editorOfPanel->setParameter(index, value); // a follower's control shows it, as on the VST effect
    lastUserChange[index].store(tickCountMilliseconds(), std::memory_order_relaxed);
    toHost.post(index, value);
}

void PortEffect::pluginHolds(int32_t index, float value, uint32_t now) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kParameterCount)) return;
    // Only a change of the report says the plug-in changed it.
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    if (reported[index] && bits == lastReportBits[index]) return;
    reported[index] = true;
    lastReportBits[index] = bits;
    if (now - lastUserChange[index].load(std::memory_order_relaxed) < kUserWinsMilliseconds) return;
    if (bits == std::bit_cast<uint32_t>(engine->readParameter(index))) return;
    hostChanged(index, value);
}

float PortEffect::getParameter(int32_t index) { return engine->readParameter(index); }
