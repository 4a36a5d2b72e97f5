#pragma once
// Fixtures of the control tests: an editor stand-in that is every control's
// listener and EditorContext (as the real editor is), the plug-in's artwork
// by resource number, and the comparison of rendered pictures with the
// reference PNGs in tests/controls/reference.
//
// Pictures: set SONDREL_UPDATE_REFERENCES=1 to write the references instead of
// comparing. A failed comparison writes <name>.actual.png and <name>.diff.png
// into the test's output folder (the build tree's tests/controls/pictures).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/EditorContext.h"
#include "engine/AudioEngine.h"
#include "engine/ParameterIndex.h"
#include "kit/CBitmap.h"
#include "kit/CControl.h"
#include "kit/CControlListener.h"
#include "kit/CFrame.h"
#include "kit/VSTGUIEditorInterface.h"

// The artwork numbers the controls use.
namespace art {
constexpr long kPointerStrip = 102;
constexpr long kWheelStrip = 103;
constexpr long kDigitStrip = 106;
constexpr long kKeyHighlight = 107;
constexpr long kGlowDot = 108;
constexpr long kKeyboard = 109;
constexpr long kBlackKeys = 119;
constexpr long kKeyMenuGlyphs = 120;
constexpr long kKeyDot = 121;
constexpr long kLampGlow = 124;
// The skin of each Range entry.
constexpr long kSkins[kRangeEntryCount] = {111, 114, 113, 112, 110, 101, 117};
constexpr int kPointerFrameHeight = 252;
} // namespace art

// The controls' rectangles in the editor window.
namespace place {
constexpr CRect kPitchWheel(27, 27, 294, 279);
constexpr CRect kFormantWheel(363, 27, 630, 279);
constexpr CRect kKeyboard(73, 337, 248, 361);
constexpr CRect kRangeMenu(9, 8, 49, 48);
constexpr CRect kKeyMenu(52, 368, 116, 385);
constexpr CRect kLamp(310, 206, 346, 242);
constexpr CRect kWindow(0, 0, 656, 392);
} // namespace place

// A loaded resource, forgotten at the end of the scope.
struct Artwork {
    explicit Artwork(long number) : bitmap(new CBitmap(number)) {}
    ~Artwork() { bitmap->forget(); }
    Artwork(const Artwork&) = delete;
    Artwork& operator=(const Artwork&) = delete;
    CBitmap* get() const { return bitmap; }
    CBitmap* bitmap;
};

// What the controls see of the editor, and what they report to it.
struct FakeEditor : VSTGUIEditorInterface, CControlListener, EditorContext {
    FakeEditor();

    AudioEngine* contextEngine() const override { return engine; }
    CBitmap* contextDigitStrip() const override { return digitStrip.get(); }
    CBitmap* contextGlowDot() const override { return glowDot.get(); }
    int32_t contextCaptionFade() const override { return captionFade; }
    float contextParameter(long index) const override {
        return index >= 0 && index < kParameterCount ? parameters[index] : 0.0f;
    }

    void valueChanged(CControl* control) override { reported.push_back({control->getTag(), control->getValue()}); }
    void controlBeginEdit(CControl*) override { ++begins; }
    void controlEndEdit(CControl*) override { ++ends; }

    struct Report {
        long tag;
        float value;
    };
    AudioEngine ownEngine;
    AudioEngine* engine = &ownEngine;
    Artwork digitStrip{art::kDigitStrip};
    Artwork glowDot{art::kGlowDot};
    int32_t captionFade = 0;
    float parameters[kParameterCount] = {};
    std::vector<Report> reported;
    int begins = 0;
    int ends = 0;
};

// A listener that is not the editor.
struct PlainListener : CControlListener {
    void valueChanged(CControl*) override {}
};

// A headless editor window with the skin of a Range entry and the editor
// stand-in, for one control at a time.
struct WindowFixture : ::testing::Test {
    FakeEditor editor;
    CFrame frame{place::kWindow, nullptr, &editor};

    void SetUp() override;
    void TearDown() override;
    // The skin of Range entry 0..6.
    void useSkin(int entry);
    // Draws the whole window and returns the area `rect` (straight alpha).
    PixelImage render(const CRect& rect);
    // The skin alone in `rect`, for "draws nothing" checks.
    PixelImage skinOnly(const CRect& rect);
};

// Compares `picture` with reference/<name>.png (or writes it, see above).
::testing::AssertionResult matchesReference(const PixelImage& picture, const std::string& name);
// Equality of two pictures, with the first differing pixel.
::testing::AssertionResult samePicture(const PixelImage& a, const PixelImage& b);
