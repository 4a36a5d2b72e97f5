#include "editor/EffectEditor.h"

#include "vst/AudioEffectX.h"

EffectEditor::EffectEditor(AudioEffectX* effect, AudioEngine*& effectEngine)
    : AEffEditor(effect), engine(new AudioEngine()) {
    effectEngine = engine;
}

EffectEditor::~EffectEditor() {
    delete engine;
    engine = nullptr;
}
