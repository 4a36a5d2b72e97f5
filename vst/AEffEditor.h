#pragma once
// AEffEditor: the base of a plug-in's editor as the dispatcher sees it.
//
// The effect owns its editor (AudioEffect deletes it in its destructor). All
// operations run on the host's user-interface thread, except setParameter,
// which follows AudioEffect::setParameter and may arrive on any thread.
// Hosts may send effEditIdle with no window open, open twice without a close,
// and ask for the rectangle before the first open: the defaults cope with all.

#include <cstdint>

#include "vst/VstAbi.h"

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // Stores the address of the editor's own, persistent rectangle in *rect.
    // Answers false when there is none (the base has none).
    virtual bool getRect(ERect** rect) {
        *rect = nullptr;
        return false;
    }
    // parent: the host's window (an HWND on Windows, an X11 Window id on Linux).
    virtual bool open(void* parent) {
        systemWindow = parent;
        openFlag = true;
        return true;
    }
    virtual void close() {
        openFlag = false;
        systemWindow = nullptr;
    }
    virtual void idle() {}
    virtual bool isOpen() { return openFlag; }

    // A parameter changed (from the host, a program load or MIDI): let the
    // control follow. Any thread; must not block.
    virtual void setParameter(int32_t index, float value) {
        (void)index;
        (void)value;
    }

    // Keyboard and knob mode (effEditKeyDown/Up, effSetEditKnobMode). Answer
    // true when the key was used / the mode is honoured.
    virtual bool onKeyDown(VstKeyCode& keyCode) {
        (void)keyCode;
        return false;
    }
    virtual bool onKeyUp(VstKeyCode& keyCode) {
        (void)keyCode;
        return false;
    }
    virtual bool setKnobMode(int32_t mode) {
        (void)mode;
        return false;
    }

    // The dispatcher brackets every editor call it makes (open, close, idle,
    // keys, knob mode, and the close before the effect dies) with these. An
    // editor whose window runs work on a thread of its own takes turns with it
    // here. mayWait false (idle): answer false to have the call skipped while
    // that thread is busy. The base has nothing to take turns with.
    virtual bool enterHostCall(bool mayWait) {
        (void)mayWait;
        return true;
    }
    virtual void leaveHostCall() {}

    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect = nullptr;  // not owned: the effect owns the editor
    void* systemWindow = nullptr;   // the host's parent window while open
    bool openFlag = false;
};

// One call of the host's into an editor, bracketed with its enter/leave hooks.
class EditorHostCall {
public:
    explicit EditorHostCall(AEffEditor* e, bool mayWait = true) : editor(e), entered(e && e->enterHostCall(mayWait)) {}
    ~EditorHostCall() {
        if (entered)
            editor->leaveHostCall();
    }
    EditorHostCall(const EditorHostCall&) = delete;
    EditorHostCall& operator=(const EditorHostCall&) = delete;
    explicit operator bool() const { return entered; }

private:
    AEffEditor* editor;
    bool entered;
};
