#pragma once
// A small plug-in for the window tests: one parameter shown by a filmstrip
// knob on a generated background with a caption, built from our VST layer,
// the kit and AEffGUIEditor. The same editor renders headless in the test
// program, so a screenshot of the real window can be compared with it.
#include "kit/AEffGUIEditor.h"
#include "kit/CAnimKnob.h"
#include "kit/CControlListener.h"
#include "vst/AudioEffectX.h"

namespace kittest {

constexpr int kWidth = 160;
constexpr int kHeight = 100;
constexpr CRect kKnobRect{20, 20, 60, 60};
constexpr long kFrames = 11;

class KitTestEffect;

class KitTestEditor : public AEffGUIEditor, public CControlListener {
public:
    explicit KitTestEditor(KitTestEffect* effect);
    ~KitTestEditor() override;
    bool open(void* parent) override;
    void close() override;
    // Any thread: only posts the value; idle() shows it.
    void setParameter(int32_t index, float value) override;
    void idle() override;
    void valueChanged(CControl* control) override;
    CAnimKnob* getKnob() const { return knob; }

private:
    CBitmap* background = nullptr;
    CBitmap* strip = nullptr;
    CAnimKnob* knob = nullptr;
    std::atomic<float> postedValue{0.0f};
    std::atomic<bool> valuePosted{false};
};

class KitTestEffect : public AudioEffectX {
public:
    explicit KitTestEffect(VstHostCallback host);
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;

private:
    std::atomic<float> value{0.5f};
};

} // namespace kittest
