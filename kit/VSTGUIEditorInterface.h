#pragma once
// What a frame needs from the editor that owns it: edit gestures passed on
// to the host under the control's tag, the knob mode, the idle guard and a
// timer tick from the window (for idle work while the host's idle stops).
// Usable as it stands for editors that need none of it (and in tests).
// Thread: user-interface thread, i.e. whoever holds getUiLock().
#include "kit/UiThread.h"

class VSTGUIEditorInterface {
public:
    // The knob modes, numbered as the host's knob-mode opcode numbers them.
    // They live in this class so that they never clash with the same names of
    // the VST layer's records; editors derived from it use them unqualified.
    enum CKnobMode : long { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

    virtual ~VSTGUIEditorInterface() = default;

    virtual void beginEdit(long /*index*/) {}
    virtual void endEdit(long /*index*/) {}

    // Any value other than the three modes counts as circular.
    virtual long getKnobMode() const { return knobMode; }
    virtual void setKnobMode(long mode) { knobMode = mode; }

    // Set while the frame runs its own idle work; an editor's idle routine
    // must not start the frame's idle again while it is set.
    bool isInIdleStuff() const { return inIdleStuff; }
    void setInIdleStuff(bool inside) { inIdleStuff = inside; }

    // The window's own timer (Win32 on the window's thread, X11 on the
    // window's event thread under getUiLock()), 30 to 60 times a second.
    virtual void onWindowTimer() {}

    // Held by the host's editor calls and by a window's event thread.
    UiLock& getUiLock() { return uiLock; }

protected:
    long knobMode = kCircularMode;
    bool inIdleStuff = false;

private:
    UiLock uiLock;
};
