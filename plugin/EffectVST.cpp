/*
 * Passes the host's calls on to the core and tells the host what changed. Construction has a fixed
 * order: base, editor with its engine, core on that engine, then flags and identity, the core's
 * start and a first resume. Stored values come back from the core through parameterStored, so the
 * editor follows changes it did not make. Display and i/o notices go out only when there is a host
 * callback, and after the change they announce is in place.
 */
#include "plugin/EffectVST.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "editor/EffectEditor.h"
#include "kit/FontEngine.h"
#include "plugin/EditorSnapshot.h"
#include "plugin/ParameterDisplay.h"
#include "plugin/ParameterNames.h"

namespace {

constexpr int32_t kPinFlags = kVstPinIsActive | kVstPinIsStereo;

} // namespace

// The core's initialiser runs a member function that sets engine. If engine were declared after
// core, its own null initialiser would run later and wipe that pointer.
EffectVST::EffectVST(VstHostCallback host)
    : AudioEffectX(host, kProgramCount, kParameterCount), core(createEditorAndEngine(), this) {
    setFlag(effFlagsHasEditor, editor != nullptr);
    setFlag(effFlagsCanReplacing, true);
    // Tells the host to save and restore state through getChunk and setChunk instead of parameter
    // by parameter.
    setFlag(effFlagsProgramChunks, true);

    setNumInputs(kSondrelChannels);
    setNumOutputs(kSondrelChannels);
    setUniqueID(kSondrelUniqueId);
    setVersion(kSondrelVersion);

    core.start();
    if (hostCallback)
        updateDisplay();
    // Must come before ioChanged: a host that reacts to the notice reads the delay from the
    // effect's record.
    setInitialDelay(core.latency());
    if (hostCallback)
        ioChanged();
    setFlag(effFlagsCanMono, true);
    // The delay is already stored, so this first resume sends ioChanged again only if the core's
    // latency changes inside it.
    resume();
}

// Members are destroyed before bases, so the core goes while the engine it was built on still
// exists.
EffectVST::~EffectVST() = default; // the base deletes the editor, which deletes the engine

// The core does not exist until this returns, so the editor's constructor may keep the effect
// pointer but must not call methods that forward to the core.
AudioEngine& EffectVST::createEditorAndEngine() {
    // The editor creates the engine and hands us its pointer.
    setEditor(new EffectEditor(this, engine));
    return *engine;
}

void EffectVST::parameterStored(int32_t index, float value) {
    if (editor)
        editor->setParameter(index, value);
}

// ---- Set-up ----

void EffectVST::setSampleRate(float rate) {
    // When the core answers false, the base's copy of the rate keeps its old value.
    if (core.setSampleRate(rate))
        sampleRate = rate;
}

void EffectVST::setBlockSize(int32_t frames) { blockSize = frames; } // nothing depends on it

void EffectVST::resume() {
    // Read before setInitialDelay overwrites it; afterwards the comparison below could never find
    // a difference. With 2048 in the record and 4096 from the resumed core, ioChanged is sent.
    const int32_t reportedLatency = getAeffect()->initialDelay;
    const bool rebuilt = core.resume();
    setInitialDelay(core.latency());
    // Hosts that compensate for latency read it again only when told that
    // the i/o shape changed (a new rate can double or halve it).
    if (core.latency() != reportedLatency && hostCallback)
        ioChanged();
    if (rebuilt && hostCallback)
        updateDisplay();
    wantEvents(1);
}

// ---- Audio ----

void EffectVST::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    core.process(inputs, outputs, sampleFrames);
}

// ---- Parameters ----

void EffectVST::setParameter(int32_t index, float value) { core.setParameter(index, value); }

float EffectVST::getParameter(int32_t index) { return core.getParameter(index); }

void EffectVST::getParameterLabel(int32_t index, char* label) { std::strcpy(label, parameterLabel(index)); }

void EffectVST::getParameterDisplay(int32_t index, char* text) {
    // One parameter's text can depend on others: a wheel's reading also needs the key origin, the
    // range and its snap switch, so all stored values are gathered.
    float values[kStoredParameters];
    for (int i = 0; i < kStoredParameters; ++i)
        values[i] = core.getParameter(i);
    DisplayState state;
    // The three loads are independent, so a text may mix values from either side of a change. It
    // is only shown, and asking again gives the settled one.
    state.rangeSemitones = engine->rangeSemitones.load(std::memory_order_relaxed);
    state.pitchTarget = engine->pitchTarget.load(std::memory_order_relaxed);
    state.formantTarget = engine->formantTarget.load(std::memory_order_relaxed);
    parameterDisplay(index, values, state, text);
}

void EffectVST::getParameterName(int32_t index, char* text) { std::strcpy(text, parameterName(index)); }

// ---- Programs and chunks ----

void EffectVST::setProgram(int32_t program) {
    if (core.setProgram(program) && hostCallback)
        updateDisplay();
}

void EffectVST::setProgramName(const char* name) { core.setProgramName(name); }

void EffectVST::getProgramName(char* name) { core.getProgramName(name); }

bool EffectVST::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    // Index 0 is the sole program, so its name is the current one, whatever the category.
    if (index != 0)
        return false;
    getProgramName(text);
    return true;
}

int32_t EffectVST::getChunk(void** data, bool isPreset) { return core.getChunk(data, isPreset); }

int32_t EffectVST::setChunk(void* data, int32_t byteSize, bool isPreset) {
    const int32_t accepted = core.setChunk(data, byteSize, isPreset);
    if (accepted && hostCallback)
        updateDisplay();
    return accepted;
}

// ---- MIDI ----

int32_t EffectVST::processEvents(VstEvents* events) {
    // beginMidi and endMidi bracket the whole list; both run even when it is empty or ends early.
    core.beginMidi();
    // The list really holds numEvents pointers, though it declares two.
    VstEvent* const* list =
        reinterpret_cast<VstEvent* const*>(reinterpret_cast<const char*>(events) + offsetof(VstEvents, events));
    for (int32_t e = 0; e < events->numEvents; ++e) {
        const VstEvent* event = list[e];
        // A null entry ends the list: events after it are not read.
        if (!event)
            break;
        // Event records share their leading fields, so the type can be read first; the cast to a
        // MIDI event holds only after this test.
        if (event->type == kVstMidiType)
            core.midiMessage(reinterpret_cast<const VstMidiEvent*>(event)->midiData);
    }
    core.endMidi();
    return 1;
}

// ---- Editor picture ----

intptr_t EffectVST::vendorSpecific(int32_t index, intptr_t value, void* ptr, float) {
    if (index != kEditorSnapshotIndex || value != kEditorSnapshotValue || !ptr)
        return 0;
    auto* request = static_cast<EditorSnapshot*>(ptr);
    // The size is the record's first field, so a caller with another layout is turned down before
    // any other field is read or written.
    if (request->recordSize != static_cast<int32_t>(sizeof(EditorSnapshot)))
        return 0;
    auto* panel = static_cast<EffectEditor*>(editor);
    if (!panel)
        return 0;
    request->width = kPanelWidth;
    request->height = kPanelHeight;
    // A row is 4 * 656 = 2624 bytes. The last row needs no padding: a stride of 3000 requires 3000
    // * 391 + 2624 = 1175624 bytes. The 64-bit arithmetic keeps a large stride from overflowing
    // the product.
    const int64_t rowBytes = int64_t(4) * kPanelWidth;
    if (!request->pixels || request->stride < rowBytes || request->idlePeriods < 0 ||
        request->idlePeriods > kMaxSnapshotIdlePeriods ||
        int64_t(request->bufferSize) < int64_t(request->stride) * (kPanelHeight - 1) + rowBytes)
        return 0;
    // Placed after the checks, so a request they refuse leaves the process-wide font setting
    // alone.
    if ((request->flags & kSnapshotEmbeddedFonts) != 0)
        fonts::setSystemFontsEnabled(false);
    PanelSnapshotOptions options;
    options.idlePeriods = request->idlePeriods;
    options.setWheelPositions = (request->flags & kSnapshotWheelPositions) != 0;
    options.pitchPosition = request->pitchPosition;
    options.formantPosition = request->formantPosition;
    PixelImage picture;
    // The copy below reads exactly kPanelHeight rows of kPanelWidth pixels, so a picture of
    // another size must not reach it.
    if (!panel->snapshot(options, picture) || picture.width() != kPanelWidth || picture.height() != kPanelHeight)
        return 0;
    // Copied row by row because the caller's stride may exceed a row; bytes between rows keep
    // their contents.
    for (int y = 0; y < kPanelHeight; ++y)
        std::memcpy(request->pixels + size_t(y) * size_t(request->stride), picture.pixel(0, y), size_t(rowBytes));
    return 1;
}

// ---- Pins, identity, capabilities ----

bool EffectVST::getInputProperties(int32_t index, VstPinProperties* properties) {
    // The unsigned comparison covers both ends: -1 becomes 4294967295 and is refused like any
    // index past the last channel.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kSondrelChannels))
        return false;
    std::snprintf(properties->label, sizeof properties->label, "Sondrel_in %1d In", index + 1);
    properties->flags = kPinFlags;
    properties->arrangementType = kSpeakerArrStereo;
    return true;
}

bool EffectVST::getOutputProperties(int32_t index, VstPinProperties* properties) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kSondrelChannels))
        return false;
    std::snprintf(properties->label, sizeof properties->label, "Sondrel_out %1d In", index + 1);
    properties->flags = kPinFlags; // the arrangement field is left as the host passed it
    return true;
}

bool EffectVST::getVendorString(char* text) {
    std::strcpy(text, "Tessaly");
    return true;
}

bool EffectVST::getProductString(char* text) {
    std::strcpy(text, "Sondrel");
    return true;
}

int32_t EffectVST::canDo(const char* text) {
    static constexpr const char* kCapabilities[] = {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents",
                                                    "acceptIOChanges"};
    for (const char* capability : kCapabilities)
        if (std::strcmp(text, capability) == 0)
            return 1;
    // In VST, -1 is a definite no, whereas 0 would mean that the effect does not know.
    return -1;
}
