/*
 * Connects the C record that a VST host calls to the virtual operations of a C++ plug-in object.
 * The constructor fills the record with static entry functions; each entry that does work finds
 * the instance through the record's object pointer and forwards the call inside a catch-all.
 * Opcodes pass through dispatcher, which checks pointers and integer ranges before it calls an
 * operation, and which brackets editor calls with EditorHostCall. The instance lives until
 * effClose, after which neither the record nor the object may be used.
 */
#include "vst/AudioEffect.h"

#include <climits>

#include "vst/AEffEditor.h"

namespace {

// Values the host passes as intptr that the operations take as int32.
bool fitsInt32(intptr_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

} // namespace

// Only sets defaults; a subclass adjusts channel counts, flags, ID and version through the
// setters. Fields not assigned here, such as initialDelay, are zero from the record's initialiser.
AudioEffect::AudioEffect(VstHostCallback host, int32_t programs, int32_t parameters)
    : hostCallback(host), programCount(programs), parameterCount(parameters) {
    record.magic = kEffectMagic;
    record.dispatcher = &dispatchEntry;
    record.process = &processEntry;
    record.setParameter = &setParameterEntry;
    record.getParameter = &getParameterEntry;
    record.numPrograms = programs;
    record.numParams = parameters;
    record.numInputs = 1;
    record.numOutputs = 2;
    record.flags = 0;
    record.ioRatio = 1.0f;
    // Stored as an AudioEffect pointer, exactly the type instanceOf casts back to. Storing a
    // pointer of a derived type could give a wrong address under multiple inheritance.
    record.object = this;
    record.uniqueID = vstFourCharCode('N', 'o', 'E', 'f');
    record.version = 1;
    record.processReplacing = &processReplacingEntry;
    // Null because there is no entry for double-precision processing.
    record.processDoubleReplacing = nullptr;
}

AudioEffect::~AudioEffect() {
    // By now the derived part of the effect is already destroyed, so an editor's destructor must
    // not call into the plug-in's own class.
    delete editor;
    editor = nullptr;
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (!hostCallback)
        return 0;
    return hostCallback(&record, opcode, index, value, ptr, opt);
}

intptr_t AudioEffect::getMasterVersion() {
    intptr_t version = callHost(audioMasterVersion);
    return version;
}

// The new value is stored before the host hears of it, so a host that reads the parameter back
// during the callback gets the new one.
void AudioEffect::setParameterAutomated(int32_t index, float value) {
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    switch (opcode) {
    case effOpen:
        if (!isOpened) { // some hosts open twice
            isOpened = true;
            open();
        }
        return 0;
    case effClose:
        // The inner block ends the bracket before close() runs, so the editor's leave hook is
        // called while editor and effect are both still intact.
        if (editor) { // the window goes before anything of the effect does
            EditorHostCall call(editor);
            if (editor->isOpen())
                editor->close();
        }
        close();
        return 0;
    // A value outside 32 bits is dropped, not truncated: on a 64-bit host 4294967297 would
    // otherwise select program 1.
    case effSetProgram:
        if (fitsInt32(value))
            setProgram(static_cast<int32_t>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr)
            setProgramName(static_cast<const char*>(ptr));
        return 0;
    case effGetProgramName:
        if (ptr)
            getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        if (ptr)
            getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        if (ptr)
            getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        if (ptr)
            getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        if (fitsInt32(value))
            setBlockSize(static_cast<int32_t>(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        // The host's pointer is cleared before the editor is asked, so it is null whenever a
        // non-null ptr gets the answer 0.
        if (!ptr)
            return 0;
        *static_cast<ERect**>(ptr) = nullptr;
        if (editor) {
            ERect* rect = nullptr;
            if (editor->getRect(&rect) && rect) {
                *static_cast<ERect**>(ptr) = rect;
                return 1;
            }
        }
        return 0;
    case effEditOpen: {
        if (!editor)
            return 0;
        // One bracket spans both the close and the open, so an editor with a thread of its own is
        // not let in between them.
        EditorHostCall call(editor);
        if (editor->isOpen()) // a host that does not pair open and close
            editor->close();
        return editor->open(ptr) ? 1 : 0;
    }
    case effEditClose: {
        // May be built with a null editor: EditorHostCall tests the pointer itself and then calls
        // neither hook.
        EditorHostCall call(editor);
        if (editor && editor->isOpen()) {
            editor->close();
            return 1;
        }
        return 0;
    }
    case effEditIdle: {
        EditorHostCall call(editor, false); // the window's own thread is doing the same work
        // `call` is false both without an editor and when the editor declined to wait, so this
        // test also guards the pointer.
        if (call && editor->isOpen()) // hosts send idle with no window too
            editor->idle();
        return 0;
    }
    case effIdentify:
        return kVstIdentifyAnswer;
    // Here index selects the scope: nonzero means a single program, zero the whole bank. The
    // host's pointer is cleared first, so it does not keep an old address if getChunk leaves it
    // alone.
    case effGetChunk:
        if (!ptr)
            return 0;
        *static_cast<void**>(ptr) = nullptr;
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // `value` is the byte count. Negative or oversized counts are refused before the cast,
        // while a count of 0 still reaches setChunk.
        if (!ptr || !fitsInt32(value) || value < 0)
            return 0;
        return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    default:
        return 0; // unknown: ptr is not touched
    }
}

// ---- The functions in the record ----

AudioEffect* AudioEffect::instanceOf(AEffect* e) {
    // Each entry that uses the instance goes through this check, so a null record or one with
    // another magic number makes the call a no-op with a zero result.
    if (!e || e->magic != kEffectMagic)
        return nullptr;
    return static_cast<AudioEffect*>(e->object);
}

intptr_t VSTCALLBACK AudioEffect::dispatchEntry(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                                float opt) {
    AudioEffect* self = instanceOf(e);
    if (!self)
        return 0;
    intptr_t result = 0;
    try {
        result = self->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        result = 0;
    }
    // Runs even if the dispatcher threw, so a failing close() does not leave the instance behind.
    // Nothing below may use `self` or the record.
    if (opcode == effClose) {
        // The record dies with the instance: the host treats it as dead now.
        try {
            delete self;
        } catch (...) {
        }
        return 0;
    }
    return result;
}

void VSTCALLBACK AudioEffect::processEntry(AEffect*, float**, float**, int32_t) {
    // Deprecated accumulating process: adds nothing to the outputs.
}

void VSTCALLBACK AudioEffect::processReplacingEntry(AEffect* e, float** inputs, float** outputs, int32_t frames) {
    AudioEffect* self = instanceOf(e);
    // A block of 0 frames is passed on, so processReplacing must cope with it.
    if (!self || !inputs || !outputs || frames < 0)
        return;
    try {
        self->processReplacing(inputs, outputs, frames);
    } catch (...) {
    }
}

void VSTCALLBACK AudioEffect::setParameterEntry(AEffect* e, int32_t index, float value) {
    AudioEffect* self = instanceOf(e);
    if (!self)
        return;
    try {
        self->setParameter(index, value);
    } catch (...) {
    }
}

float VSTCALLBACK AudioEffect::getParameterEntry(AEffect* e, int32_t index) {
    AudioEffect* self = instanceOf(e);
    if (!self)
        return 0.0f;
    try {
        return self->getParameter(index);
    } catch (...) {
        return 0.0f;
    }
}
