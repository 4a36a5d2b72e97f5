// The keyboard display: which key sits where, which keys the parameters name,
// and the marks it paints over the skin's keyboard.
#include <gtest/gtest.h>

#include <limits>

#include "controls/CKeyboard.h"
#include "controls/KeyboardLayout.h"
#include "tests/controls/ControlsTestSupport.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(KeyboardLayout, KeysInTheirColumnsCoverAll49OnceEach) {
    // White keys are 6 pixels apart, so an octave is 7 * 6 = 42 pixels and 12 indices. Black key 5
    // is black key 0 one octave up: index 1 + 12 = 13, x 3 + 42 = 45. Black key 19 is key 4 three
    // octaves up: 10 + 36 = 46 and 35 + 126 = 161.
    const struct { bool black; int number; int index; int x; } cases[] = {
        {false, 0, 0, 0},  {false, 1, 2, 6},   {false, 2, 4, 12},  {false, 3, 5, 18},  {false, 7, 12, 42},
        {false, 28, 48, 168}, {true, 0, 1, 3}, {true, 1, 3, 11},   {true, 2, 6, 21},   {true, 4, 10, 35},
        {true, 5, 13, 45}, {true, 19, 46, 161}};
    for (const auto& c : cases) {
        const keyboard::Key k = c.black ? keyboard::blackKey(c.number) : keyboard::whiteKey(c.number);
        EXPECT_EQ(k.index, c.index) << (c.black ? "black " : "white ") << c.number;
        EXPECT_EQ(k.x, c.x) << (c.black ? "black " : "white ") << c.number;
    }
    // White and black keys are numbered separately but share one index range; a count of 0 would
    // be a gap, 2 an overlap.
    int seen[keyboard::kKeys] = {};
    for (int i = 0; i < keyboard::kWhiteKeys; ++i) ++seen[keyboard::whiteKey(i).index];
    for (int j = 0; j < keyboard::kBlackKeys; ++j) ++seen[keyboard::blackKey(j).index];
    for (int k = 0; k < keyboard::kKeys; ++k) EXPECT_EQ(seen[k], 1) << "key " << k;
}

TEST(KeyboardLayout, OriginAndConstantKeysFromTheParameters) {
    // The two parameters have different scales, 49 and 128 steps. k / 128 is exact in a float
    // while k / 49 mostly is not, so going through all keys also shows that rounding never lands
    // on a neighbour.
    for (int k = 0; k < keyboard::kKeys; ++k) {
        EXPECT_EQ(keyboard::originKey(float(k) / 49.0f), k) << "as the key menu sets it";
        EXPECT_EQ(keyboard::constantKey(float(k) / 128.0f, 1.0f), k) << "as a note in the constant mode sets it";
    }
    // 1.0 * 49 is 49, one past the last key. -0.02 * 49 is -0.98, which plain truncation would
    // turn into key 0, so small negative values need their own case.
    const struct { float value; int key; } origins[] = {{1.0f, -1}, {-0.5f, -1}, {-0.02f, -1}, {kNaN, -1}, {2.0f, -1}};
    for (const auto& c : origins) EXPECT_EQ(keyboard::originKey(c.value), c.key) << c.value;
    // 10 / 128 names a real key, so in the first case the mode being off decides; 0.3 shows that
    // the switch need not be 1 to count as on. 49 / 128 is the first value past the keyboard.
    const struct { float value; float on; int key; } constants[] = {
        {10.0f / 128.0f, 0.0f, -1}, {49.0f / 128.0f, 1.0f, -1}, {1.0f, 1.0f, -1},
        {-0.1f, 1.0f, -1}, {kNaN, 1.0f, -1}, {10.0f / 128.0f, 0.3f, 10}};
    for (const auto& c : constants) EXPECT_EQ(keyboard::constantKey(c.value, c.on), c.key) << c.value << " " << c.on;
}

struct KeyboardFixture : WindowFixture {
    Artwork background{art::kKeyboard};
    Artwork blackKeys{art::kBlackKeys};
    Artwork highlight{art::kKeyHighlight};
    Artwork dot{art::kKeyDot};
    CKeyboard* keys = nullptr;

    void SetUp() override {
        WindowFixture::SetUp();
        // Left at 0, the parameter would name key 0 and put a dot into each picture.
        editor.parameters[parameterIndex::keyOrigin] = 1.0f; // no origin dot
        keys = new CKeyboard(place::kKeyboard, &editor, background.get(), blackKeys.get(), highlight.get(), dot.get());
        frame.addView(keys);
    }
    // Clears the flags of earlier cases first, so that exactly the listed keys are down. It writes
    // through editor.engine, which must not be null here.
    void hold(std::initializer_list<int> held) {
        for (auto& flag : editor.engine->keyHeld) flag.store(0);
        for (int k : held) editor.engine->keyHeld[k].store(1);
    }
};

TEST_F(KeyboardFixture, Pictures) {
    const struct {
        const char* name;
        std::initializer_list<int> held;
        float origin, constant, constantOn;
    } cases[] = {
        // The lowest and highest keys, neighbours of both colours, the last black key.
        {"held", {0, 1, 2, 23, 24, 25, 46, 48}, 1.0f, 0.0f, 0.0f},
        {"constant", {}, 1.0f, 30.0f / 128.0f, 1.0f},
        {"origin", {}, 24.0f / 49.0f, 0.0f, 0.0f},
        // Marked and origin at once: the dot over the highlight, white and black.
        {"held_origin_constant", {24}, 24.0f / 49.0f, 13.0f / 128.0f, 1.0f},
    };
    // The parameters change without a call to the keyboard, so each picture depends on render
    // redrawing the window and on the keyboard reading them as it draws. In the last case key 24
    // is both held and origin, while 13 / 128 marks black key 13.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hold(c.held);
        editor.parameters[parameterIndex::keyOrigin] = c.origin;
        editor.parameters[parameterIndex::keyConstant] = c.constant;
        editor.parameters[parameterIndex::constantOn] = c.constantOn;
        EXPECT_TRUE(matchesReference(render(place::kKeyboard), std::string("keyboard_") + c.name));
    }
}

TEST_F(KeyboardFixture, KeysNamingNoOnScreenKeyMarkNothing) {
    // Nothing marked: only the black-key row is drawn over the skin.
    const PixelImage unmarked = render(place::kKeyboard);
    editor.parameters[parameterIndex::keyConstant] = 49.0f / 128.0f;
    editor.parameters[parameterIndex::constantOn] = 1.0f;
    EXPECT_TRUE(samePicture(render(place::kKeyboard), unmarked)) << "constant 49/128";
    // Key 10 is on the keyboard, so here it is the switched-off mode alone that keeps it unmarked.
    editor.parameters[parameterIndex::keyConstant] = 10.0f / 128.0f;
    editor.parameters[parameterIndex::constantOn] = 0.0f;
    EXPECT_TRUE(samePicture(render(place::kKeyboard), unmarked)) << "constant mode off";
    editor.parameters[parameterIndex::keyOrigin] = -0.5f;
    EXPECT_TRUE(samePicture(render(place::kKeyboard), unmarked)) << "negative origin";
    // Without an engine, or without the editor as listener, nothing is drawn.
    hold({5, 6});
    // The keys had to be held before this line, because hold goes through this pointer. Matching
    // the bare skin means that even the black-key row is left out.
    editor.engine = nullptr;
    EXPECT_TRUE(samePicture(render(place::kKeyboard), skinOnly(place::kKeyboard)));
    // With the engine back and keys 5 and 6 still held, the missing listener is the one reason
    // left for drawing nothing.
    editor.engine = &editor.ownEngine;
    frame.removeAll();
    frame.addView(new CKeyboard(place::kKeyboard, nullptr, background.get(), blackKeys.get(), highlight.get(), dot.get()));
    EXPECT_TRUE(samePicture(render(place::kKeyboard), skinOnly(place::kKeyboard)));
}

TEST_F(KeyboardFixture, IgnoresTheMouseAndAnswersItsType) {
    // Inside the keyboard's rectangle (73..248, 337..361), so the click does land on the control.
    CPoint p(100, 350);
    EXPECT_EQ(frame.onMouseDown(p, kLButton), kMouseEventNotHandled);
    EXPECT_TRUE(editor.reported.empty());
    EXPECT_EQ(keys->getTag(), parameterIndex::keyboard);
    EXPECT_TRUE(keys->isTypeOf("CKeyboard") && keys->isTypeOf("CControl") && keys->isTypeOf("CView"));
    EXPECT_FALSE(keys->isTypeOf("CKnob"));
}

} // namespace
