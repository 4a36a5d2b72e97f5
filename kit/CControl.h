#pragma once
// A view with a value: tag, value in [min, max], default value, wheel step
// and a listener told about user changes.
//
// Dirty tracking: the control is dirty while its value differs from the value
// it last drew (or after setDirty(true)); the frame's idle redraws it.
// Threads: setValue, getValue, setDirty, isDirty and invalid may be called
// from any thread (a host may set parameters from its audio thread); they
// touch only atomics. Everything else is for the user-interface thread.
#include <atomic>
#include <cstdint>

#include "kit/CControlListener.h"
#include "kit/CView.h"

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0, CBitmap* background = nullptr);

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;

    virtual void setValue(float value) { this->value.store(value, std::memory_order_relaxed); }
    virtual float getValue() const { return value.load(std::memory_order_relaxed); }

    void setMin(float v) { vmin = v; }
    float getMin() const { return vmin; }
    void setMax(float v) { vmax = v; }
    float getMax() const { return vmax; }
    void setDefaultValue(float v) { defaultValue = v; }
    float getDefaultValue() const { return defaultValue; }
    void setWheelInc(float v) { wheelInc = v; }
    float getWheelInc() const { return wheelInc; }

    void setTag(long t) { tag = t; }
    long getTag() const { return tag; }
    void setListener(CControlListener* l) { listener = l; }
    CControlListener* getListener() const { return listener; }

    // Clamps the value into [min, max]; a NaN becomes min.
    void bounceValue();
    // Left button with Control (and nothing else): the value becomes the
    // default value, the listener is told, and true is returned.
    virtual bool checkDefaultValue(long buttons);

    // Start and end of a user gesture: the listener and the frame's editor
    // (under the tag) are told.
    void beginEdit();
    void endEdit();

    void setDirty(bool dirty = true) override;
    bool isDirty() const override;

protected:
    // Tells the listener, if any.
    void notifyValueChanged();

    CControlListener* listener;
    long tag;
    std::atomic<float> value{0.0f};
    float vmin = 0.0f;
    float vmax = 1.0f;
    float defaultValue = 0.5f;
    float wheelInc = 0.1f;

private:
    // Bit pattern of the value last drawn; compared bitwise so that a NaN
    // value does not stay dirty for ever.
    std::atomic<uint32_t> drawnBits;
};
