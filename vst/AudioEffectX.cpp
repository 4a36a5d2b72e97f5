/*
 * Routes host opcodes to the virtual methods of AudioEffectX and wraps a handful of requests that
 * go from the plug-in to the host. dispatcher unpacks the untyped index, value, ptr and opt into
 * typed arguments, calls one method and turns its answer into an integer; an opcode it doesn't
 * list goes on to AudioEffect::dispatcher. The wrappers at the end travel the other way through
 * callHost and reduce the host's integer to a bool, apart from wantEvents, which drops it.
 */
#include "vst/AudioEffectX.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "vst/AEffEditor.h"

namespace {

// effEditKeyDown/Up carry the modifiers in opt: some hosts as the float's
// value, others in its bits. A small whole value is taken as the value.
uint8_t modifiersFrom(float opt) {
    // 5.0f passes and gives 5, shift plus command. A float whose bits are 5 is a tiny fraction, so
    // it fails the floor test and is decoded below; NaN fails the comparisons too.
    if (opt >= 0.0f && opt <= 15.0f && opt == std::floor(opt))
        return static_cast<uint8_t>(opt);
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof opt);
    std::memcpy(&bits, &opt, sizeof bits);
    return static_cast<uint8_t>(bits & 0x0F);
}

} // namespace

AudioEffectX::AudioEffectX(VstHostCallback host, int32_t programs, int32_t parameters)
    : AudioEffect(host, programs, parameters) {}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    switch (opcode) {
    case effProcessEvents:
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return ptr && string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProgramNameIndexed:
        // The category carries no meaning for a plug-in without categories, so junk
        // in its upper bits must not hide the program from a host.
        if (!ptr)
            return 0;
        // The opcode has the program in index and the category in value, while the method takes
        // the category first. The cast keeps the low 32 bits, so a 64-bit value of 0xFFFFFFFF
        // still arrives as -1, "any".
        return getProgramNameIndexed(static_cast<int32_t>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetInputProperties:
        return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetParameterProperties:
        return ptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetSpeakerArrangement:
        // This opcode needs two pointers, so the input arrangement travels as an address in value
        // and the output one in ptr.
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
        return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
        return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt); // ptr may not be a pointer at all
    case effCanDo:
        return ptr ? canDo(static_cast<const char*>(ptr)) : 0;
    case effGetTailSize:
        return getTailSize();
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp: {
        if (!editor)
            return 0;
        VstKeyCode key{index, static_cast<uint8_t>(value), modifiersFrom(opt)};
        EditorHostCall call(editor);
        bool used = opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
        return used ? 1 : 0;
    }
    case effSetEditKnobMode: {
        EditorHostCall call(editor);
        // The range test comes before the narrowing cast: on a 64-bit build 0x100000001 would
        // otherwise be cut to 1 and pass for a valid mode.
        return editor && value >= INT32_MIN && value <= INT32_MAX && editor->setKnobMode(static_cast<int32_t>(value))
                   ? 1
                   : 0;
    }
    case effBeginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
        return endSetProgram() ? 1 : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetProcessPrecision:
        return setProcessPrecision(static_cast<int32_t>(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }

void AudioEffectX::wantEvents(int32_t filter) { callHost(audioMasterWantMidi, 0, filter); }

bool AudioEffectX::beginEdit(int32_t index) { return callHost(audioMasterBeginEdit, index) != 0; }

bool AudioEffectX::endEdit(int32_t index) { return callHost(audioMasterEndEdit, index) != 0; }

bool AudioEffectX::sizeWindow(int32_t width, int32_t height) {
    // The callback has no fields of its own for a size: width goes in index and height in value.
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

// The test is for a positive answer because a host can say -1 for "no", which a test against zero
// would report as yes.
bool AudioEffectX::canHostDo(const char* text) { return callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)) > 0; }
