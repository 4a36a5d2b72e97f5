#include "plugin/EffectVST.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "editor/EffectEditor.h"
#include "engine/ParameterIndex.h"
#include "kit/FontEngine.h"
#include "plugin/EditorSnapshot.h"
#include "plugin/ParameterDisplay.h"
#include "plugin/ParameterNames.h"
#include "plugin/ProgramChunks.h"
#include "shifter/ShifterBank.h"

namespace {

constexpr int kProgramNameChars = kProgramNameSize - 1; // 27 characters and the zero
constexpr int32_t kPinFlags = kVstPinIsActive | kVstPinIsStereo;

// Copies at most maxChars characters of text and a terminating zero.
void copyName(char* to, const char* from, int maxChars) {
    int n = 0;
    while (n < maxChars && from[n] != '\0') {
        to[n] = from[n];
        ++n;
    }
    to[n] = '\0';
}

} // namespace

EffectVST::EffectVST(VstHostCallback host) : AudioEffectX(host, kSondrelProgramCount, kParameterCount) {
    // The editor creates the engine and hands us its pointer.
    setEditor(new EffectEditor(this, engine));
    setFlag(effFlagsHasEditor, editor != nullptr);
    setFlag(effFlagsCanReplacing, true);
    setFlag(effFlagsProgramChunks, true);

    setNumInputs(kSondrelChannels);
    setNumOutputs(kSondrelChannels);
    setUniqueID(kSondrelUniqueId);
    setVersion(kSondrelVersion);
    currentProgram = 0;

    engine->prepare(0, sampleRate);
    setProgram(0);
    setInitialDelay(latency());
    if (hostCallback)
        ioChanged();
    setFlag(effFlagsCanMono, true);
    resume();
}

EffectVST::~EffectVST() = default; // the base deletes the editor, which deletes the engine

int32_t EffectVST::latency() const { return engine->bank ? engine->bank->fftSize : 0; }

// ---- Set-up ----

void EffectVST::setSampleRate(float rate) {
    // A rate of 0 (scanners), a negative rate or NaN would reach the shifter's
    // set-up as a division by zero or an unbounded table size: keep the last
    // usable rate instead.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    sampleRate = rate;
}

void EffectVST::setBlockSize(int32_t frames) { blockSize = frames; } // nothing depends on it

void EffectVST::resume() {
    const int32_t reportedLatency = getAeffect()->initialDelay;
    bool rebuilt = false;
    {
        RebuildScope scope(engine->rebuildGuard);
        if (sampleRate != engine->sampleRate) {
            selectProgram(currentProgram);
            setInitialDelay(latency());
            rebuilt = true;
        }
        setInitialDelay(latency());
        engine->resetVoices();
    }
    // Hosts that compensate for latency read it again only when told that
    // the i/o shape changed (a new rate can double or halve it).
    if (latency() != reportedLatency && hostCallback)
        ioChanged();
    if (rebuilt && hostCallback)
        updateDisplay();
    wantEvents(1);
}

// ---- Audio ----

void EffectVST::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    if (!outputs[0])
        return;
    int outputCount = (outputs[1] == nullptr || outputs[1] == outputs[0]) ? 1 : 2;
    if (!inputs[0]) {
        // No input buffer at all: nothing to shift, write silence.
        for (int ch = 0; ch < outputCount; ++ch)
            std::memset(outputs[ch], 0, sizeof(float) * static_cast<size_t>(sampleFrames));
        return;
    }
    int inputCount = (inputs[1] == nullptr || inputs[1] == inputs[0]) ? 1 : 2;
    if (pendingMidi.size() > 0)
        applyPendingMidi();
    engine->processBlock(inputs, outputs, inputCount, outputCount, sampleFrames);
}

// ---- Parameters ----

void EffectVST::setParameter(int32_t index, float value) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kParameterCount))
        return;
    engine->storeParameter(index, value);
    if (editor)
        editor->setParameter(index, value);
}

float EffectVST::getParameter(int32_t index) { return engine->readParameter(index); }

void EffectVST::getParameterLabel(int32_t index, char* label) { std::strcpy(label, parameterLabel(index)); }

void EffectVST::getParameterDisplay(int32_t index, char* text) {
    float values[kStoredParameters];
    for (int i = 0; i < kStoredParameters; ++i)
        values[i] = engine->readParameter(i);
    DisplayState state;
    state.rangeSemitones = engine->rangeSemitones.load(std::memory_order_relaxed);
    state.pitchTarget = engine->pitchTarget.load(std::memory_order_relaxed);
    state.formantTarget = engine->formantTarget.load(std::memory_order_relaxed);
    parameterDisplay(index, values, state, text);
}

void EffectVST::getParameterName(int32_t index, char* text) { std::strcpy(text, parameterName(index)); }

// ---- Programs and chunks ----

void EffectVST::selectProgram(int32_t program) {
    currentProgram = program;
    beginSetProgram();
    engine->prepare(program, sampleRate);
    for (int i = 0; i < kStoredParameters; ++i)
        setParameter(i, engine->program.loadValue(i));
    engine->currentProgram = program;
    endSetProgram();
    engine->parkWheels();
    engine->resetVoices();
}

void EffectVST::setProgram(int32_t program) {
    if (static_cast<uint32_t>(program) >= static_cast<uint32_t>(kSondrelProgramCount))
        return;
    {
        RebuildScope scope(engine->rebuildGuard);
        selectProgram(program);
    }
    if (hostCallback)
        updateDisplay();
}

void EffectVST::setProgramName(const char* name) { copyName(engine->program.name, name, kProgramNameChars); }

void EffectVST::getProgramName(char* name) { copyName(name, engine->program.name, kProgramNameChars); }

bool EffectVST::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    if (index != 0)
        return false;
    getProgramName(text);
    return true;
}

int32_t EffectVST::getChunk(void** data, bool isPreset) {
    // The host copies the chunk after this call returns, while the audio
    // thread may go on storing values (MIDI notes, pitch bend): it gets a
    // snapshot taken now, each value read whole, kept until the next call.
    uint8_t* image = chunkSnapshot;
    std::memcpy(image, &engine->reservedWord, sizeof engine->reservedWord);
    for (int i = 0; i < kParameterCount; ++i) {
        const float v = engine->program.loadValue(i);
        std::memcpy(image + 4 + 4 * i, &v, sizeof v);
    }
    std::memcpy(image + 4 + 4 * kParameterCount, engine->program.name, kProgramNameSize);
    if (isPreset) {
        *data = image + 4;
        return kProgramChunkSize;
    }
    *data = image;
    return kBankChunkSize;
}

int32_t EffectVST::setChunk(void* data, int32_t byteSize, bool isPreset) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // A bank holds the reserved word and then a program (current or older).
    const bool bankWithCurrentProgram = !isPreset && byteSize == kBankChunkSize;
    const int32_t programSize = isPreset ? byteSize : byteSize - 4;
    const bool currentLayout = isPreset && byteSize == kProgramChunkSize;
    if (!bankWithCurrentProgram && !currentLayout && !isOlderProgramLayout(programSize))
        return 0;
    // On a bank the older program sizes shift by the reserved word: 108, 84,
    // 1104 and 1100 hold programs of 104, 80, 1100 and 1096 bytes.
    {
        RebuildScope scope(engine->rebuildGuard);
        if (bankWithCurrentProgram || currentLayout) {
            const uint8_t* image = bytes;
            if (bankWithCurrentProgram) {
                std::memcpy(&engine->reservedWord, bytes, sizeof engine->reservedWord);
                image += 4;
            }
            for (int i = 0; i < kParameterCount; ++i) {
                float v = 0.0f;
                std::memcpy(&v, image + 4 * i, sizeof v);
                engine->program.storeValue(i, v);
            }
            std::memcpy(engine->program.name, image + 4 * kParameterCount, kProgramNameSize);
        } else {
            convertOlderProgram(isPreset ? bytes : bytes + 4, programSize, engine->program);
        }
        selectProgram(currentProgram);
    }
    if (hostCallback)
        updateDisplay();
    return 1;
}

// ---- MIDI ----

void EffectVST::applyMidi(const MidiCommand& command) {
    switch (command.action) {
    case MidiAction::noteOn:
        engine->noteOn(command.note);
        break;
    case MidiAction::noteOff:
        engine->noteOff(command.note);
        break;
    case MidiAction::pitchBend:
        if (engine->midiWheel.load(std::memory_order_relaxed))
            setParameter(parameterIndex::pitchWheel, command.bendValue);
        break;
    case MidiAction::ignore:
        break;
    }
}

void EffectVST::applyPendingMidi() {
    if (!engine->rebuildGuard.tryEnterProcessing())
        return; // still rebuilding: keep them for the next block
    for (int i = 0; i < pendingMidi.size(); ++i)
        applyMidi(pendingMidi[i]);
    pendingMidi.clear();
    engine->rebuildGuard.leaveProcessing();
}

int32_t EffectVST::processEvents(VstEvents* events) {
    if (pendingMidi.size() > 0)
        applyPendingMidi();
    // The voice list and the bank's transform size must not change under a
    // note: apply the list only while no rebuild runs, else keep it.
    const bool entered = engine->rebuildGuard.tryEnterProcessing();
    // The list really holds numEvents pointers, though it declares two.
    VstEvent* const* list =
        reinterpret_cast<VstEvent* const*>(reinterpret_cast<const char*>(events) + offsetof(VstEvents, events));
    for (int32_t e = 0; e < events->numEvents; ++e) {
        const VstEvent* event = list[e];
        if (!event)
            break;
        if (event->type != kVstMidiType)
            continue;
        MidiCommand command = decodeMidi(reinterpret_cast<const VstMidiEvent*>(event)->midiData);
        if (command.action == MidiAction::ignore)
            continue;
        if (entered)
            applyMidi(command);
        else
            pendingMidi.push(command);
    }
    if (entered)
        engine->rebuildGuard.leaveProcessing();
    return 1;
}

// ---- Editor picture ----

intptr_t EffectVST::vendorSpecific(int32_t index, intptr_t value, void* ptr, float) {
    if (index != kEditorSnapshotIndex || value != kEditorSnapshotValue || !ptr)
        return 0;
    auto* request = static_cast<EditorSnapshot*>(ptr);
    if (request->recordSize != static_cast<int32_t>(sizeof(EditorSnapshot)))
        return 0;
    auto* panel = static_cast<EffectEditor*>(editor);
    if (!panel)
        return 0;
    request->width = kPanelWidth;
    request->height = kPanelHeight;
    const int64_t rowBytes = int64_t(4) * kPanelWidth;
    if (!request->pixels || request->stride < rowBytes || request->idlePeriods < 0 ||
        request->idlePeriods > kMaxSnapshotIdlePeriods ||
        int64_t(request->bufferSize) < int64_t(request->stride) * (kPanelHeight - 1) + rowBytes)
        return 0;
    if ((request->flags & kSnapshotEmbeddedFonts) != 0)
        fonts::setSystemFontsEnabled(false);
    PanelSnapshotOptions options;
    options.idlePeriods = request->idlePeriods;
    options.setWheelPositions = (request->flags & kSnapshotWheelPositions) != 0;
    options.pitchPosition = request->pitchPosition;
    options.formantPosition = request->formantPosition;
    PixelImage picture;
    if (!panel->snapshot(options, picture) || picture.width() != kPanelWidth || picture.height() != kPanelHeight)
        return 0;
    for (int y = 0; y < kPanelHeight; ++y)
        std::memcpy(request->pixels + size_t(y) * size_t(request->stride), picture.pixel(0, y), size_t(rowBytes));
    return 1;
}

// ---- Pins, identity, capabilities ----

bool EffectVST::getInputProperties(int32_t index, VstPinProperties* properties) {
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
    return -1;
}
