/*
 * Lets a host and a plug-in that were built separately agree on calls and memory. The host gets an
 * AEffect from the entry function and reaches the plug-in through the function pointers in it; the
 * plug-in reaches back through the VstHostCallback it was given. Both dispatch directions send an
 * opcode that decides what index, value, ptr and opt mean, and ptr may lead to one of the records
 * declared here. Both sides read those records as raw memory, so a changed field order, array size
 * or enum number breaks binaries that already exist.
 */
#pragma once
// The VST 2.4 binary interface: the records a host and a plug-in exchange, the
// opcodes of both directions, and the named constants. Layouts follow natural
// alignment with no packing; the static_asserts at the end pin every size and
// offset for the pointer width being built (32-bit Windows, or 64-bit Windows
// and Linux). On 32-bit Windows every function pointer is cdecl.
//
// This header is plain data: no allocation, no threads, no platform headers.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// Under cdecl the caller removes the arguments from the stack. If one side used another
// convention, such as stdcall, the stack pointer would be wrong after the call, so each function
// type below names the convention.
#define VSTCALLBACK __cdecl
#else
#define VSTCALLBACK
#endif

// The function types take an AEffect pointer and AEffect holds members of those types, so the name
// has to exist before the definition.
struct AEffect;

// Host -> plug-in and plug-in -> host calls share one shape:
// (effect, opcode, index, value, ptr, opt) -> pointer-sized result.
using VstDispatcherFunction = intptr_t(VSTCALLBACK*)(AEffect* effect, int32_t opcode, int32_t index,
                                                     intptr_t value, void* ptr, float opt);
using VstHostCallback = VstDispatcherFunction;
using VstProcessFunction = void(VSTCALLBACK*)(AEffect* effect, float** inputs, float** outputs,
                                              int32_t sampleFrames);
using VstProcessDoubleFunction = void(VSTCALLBACK*)(AEffect* effect, double** inputs, double** outputs,
                                                    int32_t sampleFrames);
using VstSetParameterFunction = void(VSTCALLBACK*)(AEffect* effect, int32_t index, float value);
using VstGetParameterFunction = float(VSTCALLBACK*)(AEffect* effect, int32_t index);
// The exported entry point: VSTPluginMain (and its alias main).
using VstEntryFunction = AEffect*(VSTCALLBACK*)(VstHostCallback host);

// Four-character codes, first character in the most significant byte.
constexpr int32_t vstFourCharCode(char a, char b, char c, char d) {
    // Each char passes through uint8_t because char may be signed: 0xE9 would otherwise widen to
    // 0xFFFFFFE9 and overwrite the bytes above it. Shifting in uint32_t keeps a large first byte
    // from overflowing a signed int.
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

// PluginLibrary::instantiate compares the returned record with this value and refuses it on a
// mismatch.
constexpr int32_t kEffectMagic = vstFourCharCode('V', 's', 't', 'P'); // 0x56737450
// Both directions use this number: it is the default answer of AudioEffectX::getVstVersion and of
// the host's defaultHostAnswer.
constexpr int32_t kVstVersion = 2400;
constexpr int32_t kVstIdentifyAnswer = vstFourCharCode('N', 'v', 'E', 'f'); // 0x4E764566

// The record a plug-in hands to the host. The host owns resvd1/resvd2 and may
// overwrite `user`; the plug-in fills everything else before its entry returns.
struct AEffect {
    // Sits at offset 0 for both pointer widths. On 64-bit builds four padding bytes follow,
    // because the dispatcher pointer must start at a multiple of 8.
    int32_t magic;
    VstDispatcherFunction dispatcher;
    // May be null; PluginInstance::process then skips the call and leaves the outputs as they
    // were.
    VstProcessFunction process; // deprecated accumulating process; never equal to processReplacing
    VstSetParameterFunction setParameter;
    VstGetParameterFunction getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    // PluginLibrary::instantiate stores the address of its PluginInstance here, and
    // PluginInstance::hostEntry reads it back to find the right handler. Zero means that the link
    // hasn't been made yet, so a plug-in must not put values of its own here.
    intptr_t resvd1;
    intptr_t resvd2;
    int32_t initialDelay; // latency in samples
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object; // the plug-in's instance
    void* user;
    int32_t uniqueID;
    int32_t version;
    VstProcessFunction processReplacing;
    VstProcessDoubleFunction processDoubleReplacing;
    // Fills the record up to its fixed size: 88 + 56 = 144 bytes with 32-bit pointers, 136 + 56 =
    // 192 with 64-bit ones. A new field would have to be taken out of this space.
    char future[56];
};

// AEffect.flags
enum VstAEffectFlags : int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1,
    effFlagsHasVu = 1 << 2,
    effFlagsCanMono = 1 << 3,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    // Bits 6 and 7 have no name here, hence the jump from 1 << 5. The flags are combined with OR:
    // a synth with processReplacing has 0x100 | 0x10 = 0x110.
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,
    effFlagsExtHasBuffer = 1 << 11,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Host -> plug-in opcodes (AEffect.dispatcher).
enum VstEffectOpcode : int32_t {
    // The numbers are what crosses the boundary, so they are written out and must not be
    // renumbered. AudioEffectX::dispatcher picks its cases from 25 upward and leaves 0 to 24 to
    // AudioEffect.
    effOpen = 0,
    // The last call an effect gets from PluginInstance: close() forgets the record before sending
    // it, so nothing more can be dispatched through that instance.
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effGetVu = 9,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,
    effEditMouse = 17,
    effEditKey = 18,
    effEditIdle = 19,
    effEditTop = 20,
    effEditSleep = 21,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetNumProgramCategories = 28,
    // index is the program, value the category and ptr the buffer for the name.
    effGetProgramNameIndexed = 29,
    effCopyProgram = 30,
    effConnectInput = 31,
    effConnectOutput = 32,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effGetCurrentPosition = 36,
    effGetDestinationBuffer = 37,
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    // value holds a pointer here, one reason why it is intptr_t and not a 32-bit integer.
    effSetSpeakerArrangement = 42,
    effSetBlockSizeAndSampleRate = 43,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetErrorText = 46,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,
    effGetIcon = 54,
    effSetViewPosition = 55,
    effGetParameterProperties = 56,
    effKeysRequired = 57,
    effGetVstVersion = 58,
    // For this and effEditKeyUp, index is the character, value the virtual key and opt the
    // modifiers; there is no record behind ptr.
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Plug-in -> host opcodes (the host callback).
enum VstHostOpcode : int32_t {
    audioMasterAutomate = 0,
    // A plug-in may ask this inside its entry function, before the host has seen the record, so
    // the host must be able to answer without one.
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    // Number 5 has no name in this list, so the values are not a gapless range that could index a
    // table directly.
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterSetTime = 9,
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    // index is the width and value the height.
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,
    audioMasterGetChunkFile = 48,
    audioMasterGetInputSpeakerArrangement = 49,
};

// String buffer sizes, terminating zero included.
constexpr int kVstMaxProgNameLen = 24;
// Seven characters and the zero. "-12.5 dB" has eight characters, needs nine bytes and doesn't
// fit.
constexpr int kVstMaxParamStrLen = 8;
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;
constexpr int kVstMaxEffectNameLen = 32;
// This and the next three constants also size arrays inside the records below, so changing one
// moves the fields behind it and trips the layout checks.
constexpr int kVstMaxNameLen = 64;
constexpr int kVstMaxLabelLen = 64;
constexpr int kVstMaxShortLabelLen = 8;
constexpr int kVstMaxCategLabelLen = 24;
constexpr int kVstMaxFileNameLen = 100;

// effGetPlugCategory answers.
enum VstPlugCategory : int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11,
    // One past the last category (0 to 11), not a category to answer with.
    kPlugCategMaxCount = 12,
};

// effSetProcessPrecision values.
enum VstProcessPrecision : int32_t {
    // The one precision that AudioEffectX::setProcessPrecision accepts unless a plug-in overrides
    // it.
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1,
};

// effSetEditKnobMode values.
enum VstKnobMode : int32_t {
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2,
};

// ---- Events (effProcessEvents) ----

enum VstEventType : int32_t {
    kVstMidiType = 1,
    kVstSysExType = 6,
};

enum VstMidiEventFlags : int32_t {
    kVstMidiEventIsRealtime = 1,
};

// The generic event header; the real record is selected by `type`.
struct VstEvent {
    // The first four fields have the same order and offsets in VstMidiEvent and VstMidiSysexEvent.
    // A reader can therefore look at type through this header and then cast the pointer to the
    // matching record.
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames; // frame offset into the current block
    int32_t flags;
    // Pads the header to 32 bytes, the size of a VstMidiEvent. A SysEx record can be larger: on
    // 64-bit builds its sysexDump starts at offset 32, so copying sizeof(VstEvent) bytes would
    // lose the pointer.
    char data[16];
};

struct VstMidiEvent {
    int32_t type; // kVstMidiType
    int32_t byteSize; // 32
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    // Unsigned because status bytes start at 0x80. A note-on for middle C on the first channel
    // with velocity 100 is 0x90, 0x3C, 0x64, 0.
    uint8_t midiData[4]; // status, data 1, data 2, 0
    int8_t detune;
    uint8_t noteOffVelocity;
    uint8_t reserved1;
    uint8_t reserved2;
};

struct VstMidiSysexEvent {
    int32_t type; // kVstSysExType
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    // The length of sysexDump in bytes. SysEx data may contain zeros, so the dump can't be
    // measured like a C string.
    int32_t dumpBytes;
    intptr_t resvd1;
    // Points to memory outside the record. Whoever needs the data after the call must copy the
    // bytes, as a copy of the record still points to the host's buffer.
    char* sysexDump;
    intptr_t resvd2;
};

// The event list. `events` is really numEvents long; the host owns the memory
// and reuses it after the call.
struct VstEvents {
    int32_t numEvents;
    intptr_t reserved;
    // Holds pointers, not the events themselves, which lets records of different sizes share one
    // list. Five events on a 64-bit build take 16 + 5 * 8 = 56 bytes, although sizeof(VstEvents)
    // is 32, so loops and allocations must go by numEvents.
    VstEvent* events[2];
};

// ---- Pins and speakers ----

enum VstPinPropertiesFlags : int32_t {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

struct VstPinProperties {
    char label[kVstMaxLabelLen];
    int32_t flags;
    int32_t arrangementType; // a VstSpeakerArrangementType; valid with kVstPinUseSpeaker
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

enum VstSpeakerArrangementType : int32_t {
    // The two special cases are negative because 0 is taken: a record filled with zeros says mono,
    // not empty.
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArrStereoSurround = 2,
    kSpeakerArrStereoCenter = 3,
    kSpeakerArrStereoSide = 4,
    kSpeakerArrStereoCLfe = 5,
    kSpeakerArr30Cine = 6,
    kSpeakerArr30Music = 7,
    kSpeakerArr31Cine = 8,
    kSpeakerArr31Music = 9,
    kSpeakerArr40Cine = 10,
    kSpeakerArr40Music = 11,
    kSpeakerArr41Cine = 12,
    kSpeakerArr41Music = 13,
    kSpeakerArr50 = 14,
    kSpeakerArr51 = 15,
    kSpeakerArr60Cine = 16,
    kSpeakerArr60Music = 17,
    kSpeakerArr61Cine = 18,
    kSpeakerArr61Music = 19,
    kSpeakerArr70Cine = 20,
    kSpeakerArr70Music = 21,
    kSpeakerArr71Cine = 22,
    kSpeakerArr71Music = 23,
    kSpeakerArr80Cine = 24,
    kSpeakerArr80Music = 25,
    kSpeakerArr81Cine = 26,
    kSpeakerArr81Music = 27,
    kSpeakerArr102 = 28,
};

enum VstSpeakerType : int32_t {
    kSpeakerM = 0,
    kSpeakerL = 1,
    kSpeakerR = 2,
    kSpeakerC = 3,
    kSpeakerLfe = 4,
    kSpeakerLs = 5,
    kSpeakerRs = 6,
    // The largest int32_t, far from the numbered speakers. A zeroed type means kSpeakerM, so an
    // unknown speaker has to be marked explicitly.
    kSpeakerUndefined = 0x7FFFFFFF,
};

struct VstSpeakerProperties {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[kVstMaxNameLen];
    int32_t type; // a VstSpeakerType
    char future[28];
};

// Variable length: `speakers` really holds numChannels entries.
struct VstSpeakerArrangement {
    int32_t type; // a VstSpeakerArrangementType
    int32_t numChannels;
    // The real size is 8 + numChannels * 112 bytes. A stereo arrangement may be just 232 bytes
    // while sizeof gives 904, so copying the whole struct can read past the host's block; more
    // than eight channels need more than sizeof.
    VstSpeakerProperties speakers[8];
};

// ---- Parameters, presets, editor ----

enum VstParameterFlags : int32_t {
    // These bits tell the reader which fields of VstParameterProperties are filled in. With
    // kVstParameterUsesFloatStep, for example, the three float steps count; without it they should
    // be ignored.
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6,
};

struct VstParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kVstMaxLabelLen];
    int32_t flags;
    int32_t minInteger;
    int32_t maxInteger;
    int32_t stepInteger;
    int32_t largeStepInteger;
    char shortLabel[kVstMaxShortLabelLen];
    // This and the next three fields are 16 bits wide. Together they take 8 bytes, which puts
    // categoryLabel at 104 + 8 = 112.
    int16_t displayIndex;
    int16_t category;
    int16_t numParametersInCategory;
    int16_t reserved;
    char categoryLabel[kVstMaxCategLabelLen];
    char future[16];
};

struct VstPatchChunkInfo {
    int32_t version;
    int32_t pluginUniqueID;
    int32_t pluginVersion;
    int32_t numElements;
    char future[48];
};

// The editor's rectangle in pixels; the plug-in owns the storage.
struct ERect {
    // The order is top, left, bottom, right with 16-bit fields, unlike the Windows RECT, so the
    // two can't be cast to each other. The width is right - left and the height bottom - top.
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Virtual key codes (VstKeyCode.virt, the value of effEditKeyDown/Up).
enum VstVirtualKey : uint8_t {
    // The codes count up from 1, so a name inserted in the middle would shift the ones after it.
    // They are not the Windows VK_ codes: backspace is 1 here and 8 there.
    VKEY_BACK = 1, VKEY_TAB, VKEY_CLEAR, VKEY_RETURN, VKEY_PAUSE, VKEY_ESCAPE, VKEY_SPACE, VKEY_NEXT,
    VKEY_END, VKEY_HOME, VKEY_LEFT, VKEY_UP, VKEY_RIGHT, VKEY_DOWN, VKEY_PAGEUP, VKEY_PAGEDOWN,
    VKEY_SELECT, VKEY_PRINT, VKEY_ENTER, VKEY_SNAPSHOT, VKEY_INSERT, VKEY_DELETE, VKEY_HELP,
    // VKEY_NUMPAD0 is 24 and the digits follow in order, so a keypad digit is the code minus 24.
    VKEY_NUMPAD0, VKEY_NUMPAD1, VKEY_NUMPAD2, VKEY_NUMPAD3, VKEY_NUMPAD4, VKEY_NUMPAD5, VKEY_NUMPAD6,
    VKEY_NUMPAD7, VKEY_NUMPAD8, VKEY_NUMPAD9, VKEY_MULTIPLY, VKEY_ADD, VKEY_SEPARATOR, VKEY_SUBTRACT,
    // VKEY_F1 comes out as 40 and VKEY_F12 as 51.
    VKEY_DECIMAL, VKEY_DIVIDE, VKEY_F1, VKEY_F2, VKEY_F3, VKEY_F4, VKEY_F5, VKEY_F6, VKEY_F7, VKEY_F8,
    VKEY_F9, VKEY_F10, VKEY_F11, VKEY_F12, VKEY_NUMLOCK, VKEY_SCROLL, VKEY_SHIFT, VKEY_CONTROL, VKEY_ALT,
    VKEY_EQUALS,
};

// Modifier bits (VstKeyCode.modifier, the opt of effEditKeyDown/Up).
enum VstModifierKey : uint8_t {
    // Shift with control is 1 + 8 = 9. The four bits give at most 15, the bound and the mask that
    // modifiersFrom in AudioEffectX.cpp relies on.
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};

// One key press as the editor receives it.
struct VstKeyCode {
    // AudioEffectX::dispatcher builds this record from the separate arguments of the key opcodes.
    // It doesn't cross the binary boundary there, which is why no layout check covers it.
    int32_t character; // ASCII character, 0 if none
    uint8_t virt;      // a VstVirtualKey, 0 if none
    uint8_t modifier;  // VstModifierKey bits
};

// ---- Compile-time layout checks for this build's pointer width ----

static_assert(sizeof(float) == 4 && sizeof(int32_t) == 4, "VST records need 32-bit float and int");
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "only 32- and 64-bit pointers are laid out");
// Pointers are carried in integer fields such as resvd1 and the value argument, and a narrower
// type would cut them.
static_assert(sizeof(intptr_t) == sizeof(void*), "intptr is pointer-sized");

constexpr bool kVstIs64Bit = sizeof(void*) == 8;
// Takes the expected offset for both pointer widths and picks the one for this build, so a single
// assert per field serves both.
constexpr size_t vstOffset(size_t off32, size_t off64) { return kVstIs64Bit ? off64 : off32; }

static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == vstOffset(4, 8));
static_assert(offsetof(AEffect, process) == vstOffset(8, 16));
static_assert(offsetof(AEffect, setParameter) == vstOffset(12, 24));
static_assert(offsetof(AEffect, getParameter) == vstOffset(16, 32));
static_assert(offsetof(AEffect, numPrograms) == vstOffset(20, 40));
static_assert(offsetof(AEffect, numParams) == vstOffset(24, 44));
static_assert(offsetof(AEffect, numInputs) == vstOffset(28, 48));
static_assert(offsetof(AEffect, numOutputs) == vstOffset(32, 52));
static_assert(offsetof(AEffect, flags) == vstOffset(36, 56));
// On 64-bit builds flags ends at 60 and the pointer-sized field moves up to 64; with 32-bit
// pointers there is no gap.
static_assert(offsetof(AEffect, resvd1) == vstOffset(40, 64));
static_assert(offsetof(AEffect, resvd2) == vstOffset(44, 72));
static_assert(offsetof(AEffect, initialDelay) == vstOffset(48, 80));
static_assert(offsetof(AEffect, realQualities) == vstOffset(52, 84));
static_assert(offsetof(AEffect, offQualities) == vstOffset(56, 88));
static_assert(offsetof(AEffect, ioRatio) == vstOffset(60, 92));
static_assert(offsetof(AEffect, object) == vstOffset(64, 96));
static_assert(offsetof(AEffect, user) == vstOffset(68, 104));
static_assert(offsetof(AEffect, uniqueID) == vstOffset(72, 112));
static_assert(offsetof(AEffect, version) == vstOffset(76, 116));
static_assert(offsetof(AEffect, processReplacing) == vstOffset(80, 120));
static_assert(offsetof(AEffect, processDoubleReplacing) == vstOffset(84, 128));
static_assert(offsetof(AEffect, future) == vstOffset(88, 136));
static_assert(sizeof(AEffect) == vstOffset(144, 192));

// The records checked with one plain number have no pointer-sized fields, so their layout is the
// same for both widths.
static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29);
static_assert(offsetof(VstMidiSysexEvent, dumpBytes) == 16);
static_assert(offsetof(VstMidiSysexEvent, resvd1) == vstOffset(20, 24));
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == vstOffset(24, 32));
static_assert(offsetof(VstMidiSysexEvent, resvd2) == vstOffset(28, 40));
static_assert(sizeof(VstMidiSysexEvent) == vstOffset(32, 48));
static_assert(offsetof(VstEvents, reserved) == vstOffset(4, 8));
static_assert(offsetof(VstEvents, events) == vstOffset(8, 16));
static_assert(sizeof(VstEvents) == vstOffset(16, 32));

static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(offsetof(VstPinProperties, future) == 80);

static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(offsetof(VstSpeakerProperties, name) == 16);
static_assert(offsetof(VstSpeakerProperties, type) == 80);
// Only the start of the array is checked, because the length of the record depends on numChannels.
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);

static_assert(sizeof(VstParameterProperties) == 152);
static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, displayIndex) == 104);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);
static_assert(offsetof(VstParameterProperties, future) == 136);

static_assert(sizeof(VstPatchChunkInfo) == 64);
static_assert(sizeof(ERect) == 8);
static_assert(offsetof(ERect, right) == 6);
