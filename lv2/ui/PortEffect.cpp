#include "lv2/ui/PortEffect.h"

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
    toHost.post(index, value);
}

float PortEffect::getParameter(int32_t index) { return engine->readParameter(index); }
