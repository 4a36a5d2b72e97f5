#pragma once
// EffectEditor: the plug-in's editor object. It is created by the effect's
// constructor and lives until the effect is destroyed, whether or not a window
// is open. It creates, owns and destroys the AudioEngine; the effect receives
// a second, non-owning pointer to the same engine.
//
// Threads: construction, destruction, open/close/idle on the host's
// user-interface thread; setParameter may arrive on any thread (it follows
// the effect's setParameter) and must not block.

#include "engine/AudioEngine.h"
#include "vst/AEffEditor.h"

class AudioEffectX;

class EffectEditor : public AEffEditor {
public:
    // Allocates and constructs the engine (which may throw std::bad_alloc) and
    // stores it in `engine` and in effectEngine, the effect's engine pointer.
    EffectEditor(AudioEffectX* effect, AudioEngine*& effectEngine);
    ~EffectEditor() override; // destroys the engine and its shifter bank

    AudioEngine* engine = nullptr; // owned
};
