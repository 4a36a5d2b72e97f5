// What a host reads from the record and the string opcodes right after the
// entry point returns, through the built module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/plugin/PluginHarness.h"

namespace {

// The record is read before the test dispatches anything of its own, so these are the values the
// plug-in holds once the harness has constructed it. They are compared exactly: a change to the
// parameter count, the channel counts or the delay has to be matched here.
TEST(PluginIdentity, RecordAfterEntry) {
    PluginUnderTest plugin;
    const AEffect* e = plugin.effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, 0x5364726C) << "'Sdrl', first character in the most significant byte";
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->numParams, 20);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    // The four bits add up as 1 + 16 + 32 + 8 = 57 = 0x39. The whole word is compared, so an extra
    // flag fails just as a missing one does.
    EXPECT_EQ(e->flags, 0x39) << "HasEditor | CanReplacing | ProgramChunks | CanMono";
    EXPECT_EQ(e->initialDelay, 2048);
    EXPECT_FLOAT_EQ(e->ioRatio, 1.0f);
    EXPECT_NE(e->object, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->process, nullptr);
    EXPECT_NE(reinterpret_cast<void*>(e->process), reinterpret_cast<void*>(e->processReplacing))
        << "hosts treat process == processReplacing as broken";
    // This agrees with the flags above, which do not include the double-precision bit (0x1000).
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
}

TEST(PluginIdentity, EntryAsksOnlyVersionFirstAndAnnouncesItsShape) {
    PluginUnderTest plugin;
    // The test sends no opcode itself, so this log holds only what the plug-in asked of the host
    // while the harness was being constructed.
    std::vector<int32_t> opcodes = plugin.host.opcodes();
    // Calling front() on an empty vector is undefined, so the test has to stop here if nothing was
    // logged.
    ASSERT_FALSE(opcodes.empty());
    EXPECT_EQ(opcodes.front(), audioMasterVersion);
    EXPECT_EQ(plugin.host.count(audioMasterIOChanged), 1);
    EXPECT_EQ(plugin.host.count(audioMasterWantMidi), 1) << "resume asks for MIDI";
}

TEST(PluginIdentity, HostWithoutVersionGetsNoEffect) {
    std::string error;
    // This host answers 0 to whatever it is asked, the version query included. The lambda captures
    // nothing, which lets it convert to the plain function pointer a host callback has to be.
    auto instance = builtPlugin().instantiate(
        [](AEffect*, int32_t, int32_t, intptr_t, void*, float) -> intptr_t { return 0; }, error);
    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(error, "the entry point returned no effect");
}

TEST(PluginIdentity, NumberOpcodes) {
    PluginUnderTest plugin;
    struct Case {
        int32_t opcode;
        intptr_t expected;
        const char* what;
    } cases[] = {
        {effGetVstVersion, 2400, "VST version"},
        {effGetVendorVersion, 264, "vendor version"},
        {effGetPlugCategory, kPlugCategEffect, "category"},
        {effIdentify, 0x4E764566, "identify"},
        {effGetProgram, 0, "current program"},
        {effGetEffectName, 0, "no effect name supplied"},
    };
    for (const Case& c : cases) {
        // A zeroed buffer is made for each case, because some of these opcodes take a pointer to
        // write through. The check is on the returned number alone.
        char buffer[64] = {};
        EXPECT_EQ(plugin.dispatch(c.opcode, 0, 0, buffer), c.expected) << c.what;
    }
}

TEST(PluginIdentity, Strings) {
    PluginUnderTest plugin;
    EXPECT_EQ(plugin.text(effGetVendorString), "Tessaly");
    EXPECT_EQ(plugin.text(effGetProductString), "Sondrel");
    EXPECT_EQ(plugin.text(effGetProgramName), "Default");
    EXPECT_EQ(plugin.dispatch(effGetVendorString, 0, 0, nullptr), 0) << "a null buffer is refused";
}

TEST(PluginIdentity, PinLabelsAndFlags) {
    PluginUnderTest plugin;
    struct Case {
        int32_t opcode;
        int32_t pin;
        const char* label;
        // The -99 is put into the struct before the call. Finding it afterwards shows that the
        // output pins leave the field untouched, while the input pins overwrite it with stereo.
        int32_t arrangement; // -99: left as the host passed it
    } cases[] = {
        {effGetInputProperties, 0, "Sondrel_in 1 In", kSpeakerArrStereo},
        {effGetInputProperties, 1, "Sondrel_in 2 In", kSpeakerArrStereo},
        {effGetOutputProperties, 0, "Sondrel_out 1 In", -99},
        {effGetOutputProperties, 1, "Sondrel_out 2 In", -99},
    };
    for (const Case& c : cases) {
        VstPinProperties pin;
        std::memset(&pin, 0, sizeof pin);
        pin.arrangementType = -99;
        ASSERT_EQ(plugin.dispatch(c.opcode, c.pin, 0, &pin), 1) << c.label;
        EXPECT_STREQ(pin.label, c.label);
        EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo) << c.label;
        EXPECT_EQ(pin.arrangementType, c.arrangement) << c.label;
    }
    for (int32_t opcode : {effGetInputProperties, effGetOutputProperties}) {
        // The valid pins are 0 and 1, so 2 is the first index past the end and -1 the first before
        // the start.
        for (int32_t pinIndex : {2, 3, -1, 1000}) {
            VstPinProperties pin;
            // Filling with 0x5A makes any write visible: a cleared label would start with 0, and
            // the four untouched bytes of flags read back as 0x5A5A5A5A.
            std::memset(&pin, 0x5A, sizeof pin);
            EXPECT_EQ(plugin.dispatch(opcode, pinIndex, 0, &pin), 0) << "pin " << pinIndex;
            EXPECT_EQ(pin.label[0], 0x5A) << "nothing written for pin " << pinIndex;
            EXPECT_EQ(pin.flags, 0x5A5A5A5A);
        }
    }
}

TEST(PluginIdentity, CanDoIsExactAndCaseSensitive) {
    PluginUnderTest plugin;
    // An unsupported capability is answered with -1, a definite no, and not with 0. One changed
    // letter case or a trailing space is enough to turn 1 into -1.
    struct Case {
        const char* text;
        intptr_t answer;
    } cases[] = {
        {"receiveVstEvents", 1},     {"receiveVstMidiEvent", 1}, {"sendVstEvents", 1},
        {"acceptIOChanges", 1},      {"receivevstmidievent", -1}, {"ReceiveVstMidiEvent", -1},
        {"receiveVstMidiEvent ", -1}, {"sendVstMidiEvent", -1},   {"bypass", -1},
        {"hasCockosViewAsConfig", -1}, {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plugin.dispatch(effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << '"' << c.text << '"';
}

TEST(PluginParameters, Names) {
    PluginUnderTest plugin;
    const char* names[] = {"Sondrel",     "Mix",         "Smooth",        "Inertia",        "gravity",
                           "internal 1",  "Range",       "Snap",          "Key Orig",       "Key Const",
                           "Preserve formants", "Constant on", "Quellin", "Smooth timbre",  "Inertia timbre",
                           "Gravity timbre", "Lock wheels", "Snap timbre", "NONE",          "NONE"};
    // Parameters 18 and 19 carry the same "NONE" that an index out of range gets, so the name
    // alone does not tell a host whether an index is valid.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(plugin.text(effGetParamName, i), names[i]) << "parameter " << i;
    }
    for (int i : {20, -1, 1 << 30})
        EXPECT_EQ(plugin.text(effGetParamName, i), "NONE") << "index " << i;
}

TEST(PluginParameters, DisplayAndLabelAtTheDefaultsAndExtremes) {
    // The same table for the .so and both DLLs: each build's test reads it
    // through its own module's entry point.
    struct Row {
        const char* label;
        const char* atDefault;
        const char* atZero; // every parameter set to 0.0
        const char* atOne;  // every parameter set to 1.0
    };
    // Rows are in parameter order. The pitch rows are not a straight line: +23.00 at 0 and -13.00
    // at 1 would give +5.00 halfway, but the default 0.5 shows 0.00. The key rows are linear in
    // semitones: C2 to C#6 spans 49, and the default 24/49 = 0.48979592 lands on C4; C2 to G#12
    // spans 128, and 24/128 = 0.1875 is C4 as well.
    const Row rows[20] = {
        {"st", "0.00", "+23.00", "-13.00"},  {"%", "100.0", "0.0", "100.0"}, {"s", "0.82", "0.01", "28.0"},
        {"", "0.50", "0.00", "1.00"},        {"", "Off", "0.00", "Off"},     {"", "0.00", "0.00", "1.00"},
        {"st", "+/-12", "+/-1", "+/-12"},    {"", "On", "Off", "On"},        {"", "C4", "C2", "C#6"},
        {"", "C4", "C2", "G#12"},            {"", "Off", "Off", "On"},       {"", "On", "Off", "On"},
        {"st", "0.00", "+23.00", "-13.00"},  {"s", "0.82", "0.01", "28.0"},  {"", "0.50", "0.00", "1.00"},
        {"", "Off", "0.00", "Off"},          {"", "Off", "Off", "On"},       {"", "On", "Off", "On"},
        {"", "On", "Off", "On"},             {"", "unused", "unused", "unused"},
    };
    for (int setting = 0; setting < 3; ++setting) {
        // A new plug-in for each setting keeps the defaults of setting 0 free of earlier writes.
        PluginUnderTest plugin;
        // Setting 0 skips this loop altogether, setting 1 writes 0.0 and setting 2 writes 1.0.
        for (int i = 0; setting > 0 && i < 20; ++i)
            plugin.instance->setParameter(i, setting == 1 ? 0.0f : 1.0f);
        for (int i = 0; i < 20; ++i) {
            const Row& row = rows[i];
            const char* expected = setting == 0 ? row.atDefault : (setting == 1 ? row.atZero : row.atOne);
            EXPECT_EQ(plugin.text(effGetParamDisplay, i), expected) << "parameter " << i << ", setting " << setting;
            EXPECT_EQ(plugin.text(effGetParamLabel, i), row.label) << "parameter " << i;
        }
    }
}

TEST(PluginParameters, DisplayNeverWritesPastEightCharacters) {
    PluginUnderTest plugin;
    // These values strain number formatting: NaN and the infinities have no digits, 3.4028235e38
    // needs 39 digits before the point, and 2147483648 is one more than a 32-bit signed integer
    // can hold.
    const float awkward[] = {std::nanf(""), INFINITY, -INFINITY, 1e-45f, -3.4028235e38f, 3.4028235e38f,
                             -0.0f, 0.99999994f, 2147483648.0f};
    for (float value : awkward) {
        for (int i = 0; i < 20; ++i)
            plugin.instance->setParameter(i, value);
        plugin.process(512); // the engine takes the values in, as far as it takes them
        // The range runs one index past each end, so the fallback texts are held to the same
        // limit.
        for (int i = -1; i <= 20; ++i) {
            for (int32_t opcode : {effGetParamDisplay, effGetParamLabel}) {
                char buffer[32];
                std::memset(buffer, '#', sizeof buffer);
                plugin.dispatch(opcode, i, 0, buffer);
                // Eight characters and their terminator take up bytes 0 to 8, so a zero has to
                // appear within the first nine bytes. The bytes from 9 on must still hold the
                // fill.
                EXPECT_NE(std::memchr(buffer, '\0', 9), nullptr) << "parameter " << i << " value " << value;
                for (int b = 9; b < 32; ++b)
                    ASSERT_EQ(buffer[b], '#') << "parameter " << i << " value " << value << " byte " << b;
            }
        }
    }
}

TEST(PluginParameters, DefaultsAndReadsOutsideStorage) {
    PluginUnderTest plugin;
    // There are 19 entries although the record announces 20 parameters: index 19 has no stored
    // value and reads as 0.0, like an index out of range.
    const float defaults[19] = {0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.71428573f, 1.0f, 0.48979592f, 0.1875f,
                                0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(plugin.instance->getParameter(i), defaults[i]) << "parameter " << i;
    for (int i : {19, 20, -1, -100000, 1 << 30})
        EXPECT_EQ(plugin.instance->getParameter(i), 0.0f) << "index " << i;
}

TEST(PluginParameters, StoresAreReadBackAndOutOfRangeIndicesIgnored) {
    PluginUnderTest plugin;
    plugin.instance->setParameter(1, 0.25f);
    plugin.instance->setParameter(5, 0.75f);
    EXPECT_EQ(plugin.instance->getParameter(1), 0.25f);
    EXPECT_EQ(plugin.instance->getParameter(5), 0.75f);
    plugin.instance->setParameter(19, 0.3f);
    EXPECT_EQ(plugin.instance->getParameter(19), 0.0f) << "index 19 has no storage";
    // 0.9 is neither a default nor a value stored above, so finding it in the loop below would
    // mean that one of these writes had landed in a real parameter.
    for (int i : {20, -1, 1 << 30})
        plugin.instance->setParameter(i, 0.9f);
    for (int i = 0; i < 19; ++i)
        EXPECT_NE(plugin.instance->getParameter(i), 0.9f) << "parameter " << i;
}

TEST(PluginDispatcher, UnknownAndUnsupportedOpcodesAnswerZeroAndLeavePtrAlone) {
    PluginUnderTest plugin;
    unsigned char canary[256];
    // The buffer is filled once and not again for each opcode. That is enough, because the
    // assertion below ends the test at the first changed byte.
    std::memset(canary, 0xA5, sizeof canary);
    for (int32_t opcode : {9, 16, 17, 18, 20, 21, 28, 30, 36, 37, 41, 46, 54, 55, 57, 62, 63, 64, 65, 66, 70, 73,
                           74, 75, 76, 80, 99, 1000, -1, 0x7FFFFFFF}) {
        EXPECT_EQ(plugin.dispatch(opcode, 7, 0x1234, canary, 0.5f), 0) << "opcode " << opcode;
        for (unsigned char byte : canary)
            ASSERT_EQ(byte, 0xA5) << "opcode " << opcode << " wrote into ptr";
    }
    // REAPER passes non-pointers to effVendorSpecific.
    EXPECT_EQ(plugin.dispatch(effVendorSpecific, 0x50726553, 0x41654373, reinterpret_cast<void*>(0x10), 1.0f), 0);
}

TEST(PluginDispatcher, EditorOpcodesWithoutAWindow) {
    PluginUnderTest plugin;
    // The opcode takes the address of a pointer and sets it to the plug-in's own rectangle, so the
    // caller allocates none.
    ERect* rect = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1) << "the size is known before the first open";
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    // The same size stands as kWidth and kHeight in EditorWindowCases.h, so a resized panel needs
    // both places changed.
    EXPECT_EQ(rect->right, 656);
    EXPECT_EQ(rect->bottom, 392);
    EXPECT_EQ(plugin.dispatch(effEditIdle), 0) << "idle with no editor open is ignored";
    EXPECT_EQ(plugin.dispatch(effEditClose), 0);
    EXPECT_EQ(plugin.dispatch(effEditGetRect, 0, 0, nullptr), 0);
}

TEST(PluginDispatcher, NullPointersAreRefused) {
    PluginUnderTest plugin;
    // Index 0 is a valid parameter, pin and program, and 108 is a non-zero size for effSetChunk,
    // so the null pointer is what remains to be refused.
    for (int32_t opcode : {effGetProgramName, effSetProgramName, effGetParamName, effGetParamLabel,
                           effGetParamDisplay, effGetChunk, effSetChunk, effProcessEvents, effCanDo,
                           effGetInputProperties, effGetOutputProperties, effGetProgramNameIndexed,
                           effGetVendorString, effGetProductString, effString2Parameter})
        EXPECT_EQ(plugin.dispatch(opcode, 0, 108, nullptr), 0) << "opcode " << opcode;
}

TEST(PluginDispatcher, ProgramOpcodes) {
    PluginUnderTest plugin;
    char name[64] = {};
    EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, 0, -1, name), 1);
    EXPECT_STREQ(name, "Default");
    // Clearing the name first means the second "Default" cannot be left over from the first call.
    std::memset(name, 0, sizeof name);
    // With 64-bit pointers this value is 4294967295 and not -1; with 32-bit pointers it is the
    // same -1 as before.
    EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, 0, static_cast<intptr_t>(UINT32_MAX), name), 1)
        << "the category is ignored, whatever its upper bits hold";
    EXPECT_STREQ(name, "Default");
    std::memset(name, 0x5A, sizeof name);
    EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, 1, -1, name), 0);
    EXPECT_EQ(name[0], 0x5A) << "nothing written for program 1";

    plugin.dispatch(effSetProgramName, 0, 0, const_cast<char*>("Bright"));
    EXPECT_EQ(plugin.text(effGetProgramName), "Bright");
    // The name has 36 characters: 26 letters and 10 digits. The first 27 are the alphabet and the
    // digit 0.
    const char* longName = "abcdefghijklmnopqrstuvwxyz0123456789";
    plugin.dispatch(effSetProgramName, 0, 0, const_cast<char*>(longName));
    EXPECT_EQ(plugin.text(effGetProgramName), std::string(longName, 27)) << "cut to 27 characters";

    // The default here is 1.0, so a program change that reloaded the defaults would show up as a
    // value other than 0.25.
    plugin.instance->setParameter(1, 0.25f);
    for (intptr_t other : {1, -1, 2, 1000})
        plugin.dispatch(effSetProgram, 0, other);
    EXPECT_EQ(plugin.instance->getParameter(1), 0.25f) << "other program numbers change nothing";
    EXPECT_EQ(plugin.dispatch(effGetProgram), 0);
}

TEST(PluginDispatcher, ProcessAccumulatingAddsNothing) {
    PluginUnderTest plugin;
    float in[64], outL[64], outR[64];
    for (int i = 0; i < 64; ++i) {
        in[i] = 0.5f;
        // The outputs start at a non-zero level to tell the outcomes apart: adding the input would
        // give 0.75, clearing the buffer 0.0, and only leaving it alone keeps 0.25.
        outL[i] = outR[i] = 0.25f;
    }
    float* inputs[2] = {in, in};
    float* outputs[2] = {outL, outR};
    plugin.instance->process(inputs, outputs, 64);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(outL[i], 0.25f);
        ASSERT_EQ(outR[i], 0.25f);
    }
}

TEST(PluginDispatcher, OpenTwiceAndCloseAfterUse) {
    PluginUnderTest plugin;
    EXPECT_EQ(plugin.dispatch(effOpen), 0);
    EXPECT_EQ(plugin.dispatch(effOpen), 0);
    // The order is that of a host: rate and block size are set while processing is off, then it is
    // switched on, used and switched off again before the close.
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    plugin.dispatch(effSetBlockSize, 0, 256);
    plugin.dispatch(effMainsChanged, 0, 1);
    plugin.process(1024, 256, 0.1f);
    plugin.dispatch(effMainsChanged, 0, 0);
    plugin.instance->close();
    // After close() the harness no longer has a record to hand out, so a test that closes early
    // must not use effect() afterwards.
    EXPECT_EQ(plugin.effect(), nullptr);
}

} // namespace
