#pragma once
// What a control tells its owner. Called on the user-interface thread.
class CControl;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    // The control's value was changed by the user (drag, click, wheel, key).
    virtual void valueChanged(CControl* control) = 0;
    // Around a gesture (a drag, a click); the frame also tells the editor.
    virtual void controlBeginEdit(CControl*) {}
    virtual void controlEndEdit(CControl*) {}
};
