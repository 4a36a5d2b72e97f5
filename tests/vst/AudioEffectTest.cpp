// The VST layer's dispatcher on a small effect and editor of the test's own:
// opcodes reach the operations with their arguments, exceptions never leave
// the record's functions, effClose deletes the instance, and editor opcodes
// cope with hosts that idle, open twice or never open.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "vst/AEffEditor.h"
#include "vst/AudioEffectX.h"

namespace {

// Lets a test see a deletion after the object is gone. Every TestEffect destructor raises it, so a
// test that reads it must set it to zero first.
int destroyedEffects = 0;

// Editor double that counts calls and keeps the last arguments. open and close still forward to
// AEffEditor, so the base class does its own work besides the counting.
struct TestEditor : AEffEditor {
    using AEffEditor::AEffEditor;
    // The order is top, left, bottom, right: 392 high and 656 wide. The editor test checks the
    // width as right minus left.
    ERect rect{0, 0, 392, 656};
    int opens = 0, closes = 0, idles = 0;
    VstKeyCode lastKey{};
    int32_t knobMode = -1;
    bool getRect(ERect** r) override {
        *r = &rect;
        return true;
    }
    bool open(void* parent) override {
        ++opens;
        return AEffEditor::open(parent);
    }
    void close() override {
        ++closes;
        AEffEditor::close();
    }
    void idle() override { ++idles; }
    bool onKeyDown(VstKeyCode& key) override {
        lastKey = key;
        // Claiming a single character lets the key test see both a used and an unused result come
        // back through the dispatcher.
        return key.character == 'a';
    }
    bool setKnobMode(int32_t mode) override {
        knobMode = mode;
        return true;
    }
};

// Effect double with one program and four parameters that records what reaches it. With throwing
// set, the audio, parameter and canDo overrides throw before they touch any data. editorPart keeps
// the derived type, so tests can read the editor's counters without a cast.
struct TestEffect : AudioEffectX {
    explicit TestEffect(bool throwing = false) : AudioEffectX(nullptr, 1, 4), throwing(throwing) {
        setEditor(editorPart = new TestEditor(this));
    }
    ~TestEffect() override { ++destroyedEffects; }
    void processReplacing(float**, float** outputs, int32_t frames) override {
        if (throwing)
            throw std::runtime_error("process");
        for (int i = 0; i < frames; ++i)
            outputs[0][i] = 1.0f;
    }
    void setParameter(int32_t index, float value) override {
        if (throwing)
            throw std::runtime_error("set");
        lastIndex = index;
        lastValue = value;
    }
    float getParameter(int32_t) override {
        if (throwing)
            throw std::runtime_error("get");
        // The index is ignored: whatever was set last is returned for any parameter.
        return lastValue;
    }
    int32_t canDo(const char* text) override {
        if (throwing)
            throw std::runtime_error("canDo");
        // The answer is 1 or -1 but not 0, so a 0 seen by the exception test cannot have come from
        // here.
        return std::strcmp(text, "yes") == 0 ? 1 : -1;
    }
    // Keeping the whole list shows how many calls arrived as well as their values.
    void setProgram(int32_t program) override { programs.push_back(program); }
    void resume() override { ++resumes; }
    void suspend() override { ++suspends; }
    void open() override { ++opens; }

    bool throwing;
    TestEditor* editorPart;
    int32_t lastIndex = -1;
    float lastValue = 0.0f;
    std::vector<int32_t> programs;
    int resumes = 0, suspends = 0, opens = 0;
};

intptr_t call(AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
              float opt = 0.0f) {
    // Goes through the record's function pointer, as a host does, rather than calling the C++
    // object directly.
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

TEST(AudioEffectLayer, RecordIsCompleteAtConstruction) {
    TestEffect effect;
    AEffect* e = effect.getAeffect();
    EXPECT_EQ(e->magic, kEffectMagic);
    // The record's plain functions find their C++ instance through object, so it must point back
    // at this effect.
    EXPECT_EQ(e->object, &effect);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 4);
    EXPECT_FLOAT_EQ(e->ioRatio, 1.0f);
    // process and processReplacing have different contracts (add to the output, overwrite it), so
    // they must not share one function.
    EXPECT_NE(e->process, e->processReplacing);
    // ASSERT stops at the first non-zero byte instead of reporting each one.
    for (char byte : e->future)
        ASSERT_EQ(byte, 0);
    // These are the values before a host has set anything.
    EXPECT_EQ(effect.getSampleRate(), 44100.0f);
    EXPECT_EQ(effect.getBlockSize(), 1024);
}

TEST(AudioEffectLayer, OpcodesReachTheirOperations) {
    TestEffect effect;
    AEffect* e = effect.getAeffect();
    call(e, effOpen);
    call(e, effOpen);
    EXPECT_EQ(effect.opens, 1) << "a second effOpen is ignored";
    call(e, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    EXPECT_EQ(effect.getSampleRate(), 96000.0f);
    call(e, effSetBlockSize, 0, 333);
    EXPECT_EQ(effect.getBlockSize(), 333);
    call(e, effMainsChanged, 0, 1);
    call(e, effMainsChanged, 0, 0);
    EXPECT_EQ(effect.resumes, 1);
    EXPECT_EQ(effect.suspends, 1);
    call(e, effSetProgram, 0, 0);
    // 1 << 32 is 4294967296, whose low 32 bits are all zero. If the value were narrowed before its
    // range was checked, it would pass as program 0 and the list below would hold two zeros. A
    // 32-bit intptr_t cannot carry the value, hence the size test.
    if (sizeof(intptr_t) == 8) {
        call(e, effSetProgram, 0, static_cast<intptr_t>(int64_t{1} << 32)); // would truncate to 0
    }
    EXPECT_EQ(effect.programs, std::vector<int32_t>{0});
    EXPECT_EQ(call(e, effGetVstVersion), 2400);
    EXPECT_EQ(call(e, effIdentify), vstFourCharCode('N', 'v', 'E', 'f'));
    EXPECT_EQ(call(e, effCanDo, 0, 0, const_cast<char*>("yes")), 1);
    EXPECT_EQ(call(e, effCanDo, 0, 0, const_cast<char*>("no")), -1);
    EXPECT_EQ(call(e, effSetProcessPrecision, 0, kVstProcessPrecision32), 1);
    EXPECT_EQ(call(e, effSetProcessPrecision, 0, kVstProcessPrecision64), 0);
    // Parameters travel through their own record functions, not the dispatcher. 0.25 is exact in
    // binary, so plain equality is enough.
    e->setParameter(e, 3, 0.25f);
    EXPECT_EQ(effect.lastIndex, 3);
    EXPECT_EQ(e->getParameter(e, 3), 0.25f);
}

TEST(AudioEffectLayer, ExceptionsNeverLeaveTheRecordFunctions) {
    TestEffect effect(true);
    AEffect* e = effect.getAeffect();
    float buffer[8] = {};
    // Inputs and outputs may share one buffer here because the override throws before it reads or
    // writes a sample.
    float* channels[2] = {buffer, buffer};
    EXPECT_NO_THROW(e->processReplacing(e, channels, channels, 8));
    EXPECT_NO_THROW(e->setParameter(e, 0, 1.0f));
    // With the exception swallowed, the caller still needs a return value: 0 for a parameter and 0
    // for canDo.
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);
    EXPECT_EQ(call(e, effCanDo, 0, 0, const_cast<char*>("yes")), 0);
}

TEST(AudioEffectLayer, CallsWithAForeignRecordAreIgnored) {
    TestEffect effect;
    // The copy keeps the real function pointers, so these calls reach the layer's own code with a
    // record that is wrong in one respect at a time.
    AEffect copy = *effect.getAeffect();
    copy.magic = 0;
    EXPECT_EQ(copy.dispatcher(&copy, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    // The magic is restored so that the null object is the sole reason left for refusing the call.
    copy.magic = kEffectMagic;
    copy.object = nullptr;
    EXPECT_EQ(copy.dispatcher(&copy, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(copy.getParameter(&copy, 0), 0.0f);
    EXPECT_EQ(effect.getAeffect()->dispatcher(nullptr, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
}

TEST(AudioEffectLayer, CloseDeletesTheInstance) {
    destroyedEffects = 0;
    // Must come from new, because effClose deletes it. After the call both effect and e dangle, so
    // the test reads just the global counter.
    auto* effect = new TestEffect();
    AEffect* e = effect->getAeffect();
    EXPECT_EQ(call(e, effClose), 0);
    EXPECT_EQ(destroyedEffects, 1);
}

TEST(AudioEffectLayer, EditorOpcodes) {
    TestEffect effect;
    AEffect* e = effect.getAeffect();
    TestEditor& editor = *effect.editorPart;

    ERect* rect = nullptr;
    EXPECT_EQ(call(e, effEditGetRect, 0, 0, &rect), 1) << "the size is known before the first open";
    // ASSERT rather than EXPECT, since the next check dereferences rect.
    ASSERT_EQ(rect, &editor.rect);
    EXPECT_EQ(rect->right - rect->left, 656);

    call(e, effEditIdle);
    EXPECT_EQ(editor.idles, 0) << "idle with no window open is ignored";
    // A close without an open reports 0 and does not reach the editor's own close.
    EXPECT_EQ(call(e, effEditClose), 0);
    EXPECT_EQ(editor.closes, 0);

    // Stands in for the host's window handle; the test needs no more than a non-null address.
    int parent = 0;
    EXPECT_EQ(call(e, effEditOpen, 0, 0, &parent), 1);
    EXPECT_EQ(call(e, effEditOpen, 0, 0, &parent), 1);
    // The second open is reported as a success too, but the editor's close ran in between, so the
    // count is 1 before the host has closed anything.
    EXPECT_EQ(editor.closes, 1) << "an unpaired second open closes the first window";
    call(e, effEditIdle);
    EXPECT_EQ(editor.idles, 1);
    EXPECT_EQ(call(e, effEditClose), 1);
    EXPECT_FALSE(editor.isOpen());

    // The character travels in index, the virtual key in value and the modifiers as a number in
    // opt: 1.0f is shift, and 9.0f is shift (1) plus control (8). used is the expected return, 1
    // for 'a' alone.
    struct KeyCase {
        int32_t character;
        intptr_t virt;
        float opt;
        uint8_t modifier;
        intptr_t used;
    } keys[] = {
        {'a', 0, 0.0f, 0, 1},
        {0, VKEY_LEFT, 1.0f, MODIFIER_SHIFT, 0},
        {'b', 0, 9.0f, MODIFIER_SHIFT | MODIFIER_CONTROL, 0},
    };
    for (const KeyCase& k : keys) {
        EXPECT_EQ(call(e, effEditKeyDown, k.character, k.virt, nullptr, k.opt), k.used);
        EXPECT_EQ(editor.lastKey.character, k.character);
        EXPECT_EQ(editor.lastKey.virt, k.virt);
        EXPECT_EQ(editor.lastKey.modifier, k.modifier);
    }
    // Modifiers carried in the float's bits rather than its value.
    float bits = 0.0f;
    uint32_t pattern = MODIFIER_ALTERNATE;
    // A small integer copied into a float's bits gives a denormal far below 1, so converting the
    // float by value would yield 0. The modifier arrives intact only if the bits themselves are
    // read.
    std::memcpy(&bits, &pattern, sizeof bits);
    call(e, effEditKeyDown, 'c', 0, nullptr, bits);
    EXPECT_EQ(editor.lastKey.modifier, MODIFIER_ALTERNATE);

    EXPECT_EQ(call(e, effSetEditKnobMode, 0, kLinearMode), 1);
    EXPECT_EQ(editor.knobMode, kLinearMode);
}

} // namespace
