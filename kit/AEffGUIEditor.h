#pragma once
// The editor base for kit-drawn editors on our VST layer: the editor's fixed
// rectangle, the frame while the window is open, host idle with its guard,
// the knob mode, keys, and edit gestures passed to the effect.
//
// A derived editor builds its CFrame (with `systemWindow` as parent and this
// editor as the frame's editor) in open() after calling this open(), stores
// it in `frame`, and may rely on close() to destroy it.
//
// Threads: everything runs on the host's user-interface thread, except
// setParameter, which a host may call from its audio thread: overrides must
// only store values into controls and request redraws (both atomic); the
// frame refuses drawing and window calls from other threads. An X11 window
// also runs the editor's timer work (onWindowTimer, hence idle) and its input
// on an event thread of its own: the host's calls through the dispatcher and
// that thread take turns under getUiLock(), so open, close, idle, keys,
// valueChanged and drawing never overlap, and the holder of the lock is the
// frame's user-interface thread.
#include <cstdint>

#include "kit/CFrame.h"
#include "kit/VSTGUIEditorInterface.h"
#include "vst/AEffEditor.h"

class AEffGUIEditor : public AEffEditor, public VSTGUIEditorInterface {
public:
    // Registers the editor with the effect (which then owns it).
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* parent) override;
    void close() override;
    // Host idle: the frame's idle work, unless the frame is already inside it.
    void idle() override;
    void setParameter(int32_t index, float value) override;
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    bool setKnobMode(int32_t mode) override;
    using VSTGUIEditorInterface::setKnobMode;

    // VSTGUIEditorInterface: gestures go to the effect as begin/end edit.
    void beginEdit(long index) override;
    void endEdit(long index) override;
    // The window's timer keeps idle work going while host idle stops.
    void onWindowTimer() override { idle(); }

    // Takes the user-interface lock (or gives up at once for mayWait false)
    // and makes the calling thread the frame's user-interface thread.
    bool enterHostCall(bool mayWait) override;
    void leaveHostCall() override;

    CFrame* getFrame() const { return frame; }

protected:
    ERect rect{0, 0, 0, 0};
    CFrame* frame = nullptr;
};
