#include "lv2/ui/PortEffect.h"

#include <bit>

#include "platform/TickCount.h"

// One program, as the plug-in has. Of the editor's host calls only the edit
// gestures matter; automation notices are the changes setParameter queues.
PortEffect::PortEffect() : AudioEffectX(&PortEffect::editorHostCall, 1, kParameterCount) {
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
    // Reports during the user's change are left unseen: the first one after
    // it shows what the plug-in holds then, a MIDI change made meanwhile too.
    if (now - lastUserChange[index].load(std::memory_order_relaxed) < kUserWinsMilliseconds) return;
    // Only a change of the report says the plug-in changed it.
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    if (reported[index] && bits == lastReportBits[index]) return;
    reported[index] = true;
    lastReportBits[index] = bits;
    if (bits == std::bit_cast<uint32_t>(engine->readParameter(index))) return;
    hostChanged(index, value);
}

float PortEffect::getParameter(int32_t index) { return engine->readParameter(index); }

intptr_t PortEffect::editorHostCall(AEffect* effect, int32_t opcode, int32_t index, intptr_t, void*, float) {
    if (!effect || !effect->object) return 0;
    auto* self = static_cast<PortEffect*>(static_cast<AudioEffect*>(effect->object));
    if (opcode == audioMasterBeginEdit) self->gesture(index, true);
    else if (opcode == audioMasterEndEdit) self->gesture(index, false);
    return 0;
}

void PortEffect::gesture(int32_t index, bool taken) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kParameterCount)) return;
    held[index].store(taken, std::memory_order_relaxed);
    (taken ? takenBits : releasedBits).fetch_or(uint32_t(1) << index, std::memory_order_release);
}
