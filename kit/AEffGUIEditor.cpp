/*
 * Passes the host's editor calls to the frame, and edit gestures from the frame back to the
 * effect. While the frame pointer is null, idle and key calls do nothing. The frame is dropped by
 * the same steps in close() and in the destructor, so an editor deleted while open still lets go
 * of it.
 */
#include "kit/AEffGUIEditor.h"

#include "kit/FontEngine.h"
#include "vst/AudioEffectX.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* owner) : AEffEditor(owner) {
    if (effect) effect->setEditor(this);
    fonts::acquire();
}

AEffGUIEditor::~AEffGUIEditor() {
    if (frame) {
        CFrame* f = frame;
        // Cleared before forget(), so a call that re-enters the editor during teardown finds no
        // frame.
        frame = nullptr;
        f->forget();
    }
    fonts::release();
}

bool AEffGUIEditor::getRect(ERect** out) {
    if (!out) return false;
    *out = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parent) {
    return AEffEditor::open(parent);
}

void AEffGUIEditor::close() {
    if (frame) {
        CFrame* f = frame;
        frame = nullptr;
        f->forget();
    }
    AEffEditor::close();
}

void AEffGUIEditor::idle() {
    if (inIdleStuff || !frame) return;
    frame->idle();
}

void AEffGUIEditor::setParameter(int32_t, float) {}

bool AEffGUIEditor::enterHostCall(bool mayWait) {
    if (mayWait)
        getUiLock().lock();
    else if (!getUiLock().tryLock())
        return false;
    // Claimed only once the lock is held. A true return must be paired with leaveHostCall(); a
    // false one holds no lock.
    if (frame) frame->claimUiThread();
    return true;
}

void AEffGUIEditor::leaveHostCall() { getUiLock().unlock(); }

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) {
    if (!frame) return false;
    CKeyCode key{keyCode.character, keyCode.virt, keyCode.modifier};
    // Compared, not returned directly: kKeyNotHandled is -1, which would convert to true.
    return frame->onKeyDown(key) == kKeyHandled;
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) {
    if (!frame) return false;
    CKeyCode key{keyCode.character, keyCode.virt, keyCode.modifier};
    return frame->onKeyUp(key) == kKeyHandled;
}

bool AEffGUIEditor::setKnobMode(int32_t mode) {
    knobMode = mode;
    return true;
}

void AEffGUIEditor::beginEdit(long index) {
    // The cast gives null for a null effect and for one that is not an AudioEffectX; the gesture
    // is then dropped.
    if (auto* x = dynamic_cast<AudioEffectX*>(effect)) x->beginEdit(int32_t(index));
}

void AEffGUIEditor::endEdit(long index) {
    if (auto* x = dynamic_cast<AudioEffectX*>(effect)) x->endEdit(int32_t(index));
}
