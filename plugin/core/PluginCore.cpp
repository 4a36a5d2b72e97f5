/*
 * Turns host calls into engine calls along two paths. Program changes, chunk loads and a resume at
 * a new rate hold the rebuild guard and end in selectProgram, which prepares the engine and sends
 * the stored values through setParameter, so the listener hears them too. MIDI tries the same
 * guard without waiting: a message is applied at once if beginMidi got in, else it is queued in
 * pendingMidi, which a later process or beginMidi empties.
 */
#include "plugin/core/PluginCore.h"

#include <cmath>
#include <cstring>

#include "engine/ParameterIndex.h"
#include "shifter/ShifterBank.h"

namespace {

constexpr int kProgramNameChars = kProgramNameSize - 1; // 27 characters and the zero

// Copies at most maxChars characters of text and a terminating zero.
void copyName(char* to, const char* from, int maxChars) {
    int n = 0;
    while (n < maxChars && from[n] != '\0') {
        to[n] = from[n];
        ++n;
    }
    // n can reach maxChars, so the target needs maxChars + 1 bytes: 28 for a program name.
    to[n] = '\0';
}

} // namespace

PluginCore::PluginCore(AudioEngine& e, PluginCoreListener* l) : engine(e), listener(l) {}

bool PluginCore::setSampleRate(float newRate) {
    // The negated comparison catches zero, negative rates and NaN alike; isfinite adds infinity,
    // which is greater than zero.
    if (!(newRate > 0.0f) || !std::isfinite(newRate))
        return false;
    rate = newRate;
    return true;
}

void PluginCore::start() {
    engine.prepare(0, rate);
    setProgram(0);
}

bool PluginCore::resume() {
    RebuildScope scope(engine.rebuildGuard);
    bool rebuilt = false;
    // setSampleRate only records a rate; the engine is rebuilt for it here, or at the next program
    // selection or chunk load.
    if (rate != engine.sampleRate) {
        selectProgram(currentProgram);
        rebuilt = true;
    }
    engine.resetVoices();
    return rebuilt;
}

int32_t PluginCore::latency() const { return engine.bank ? engine.bank->fftSize : 0; }

// ---- Audio ----

void PluginCore::process(const float* const* inputs, float* const* outputs, int32_t frames) {
    if (!outputs[0])
        return;
    const int outputCount = (outputs[1] == nullptr || outputs[1] == outputs[0]) ? 1 : 2;
    if (!inputs[0]) {
        // No input buffer at all: nothing to shift, write silence.
        for (int ch = 0; ch < outputCount; ++ch)
            std::memset(outputs[ch], 0, sizeof(float) * static_cast<size_t>(frames));
        return;
    }
    const int inputCount = (inputs[1] == nullptr || inputs[1] == inputs[0]) ? 1 : 2;
    if (pendingMidi.size() > 0)
        applyPendingMidi();
    engine.processBlock(inputs, outputs, inputCount, outputCount, frames);
}

void PluginCore::parkWheelsAtNextBlock() { engine.reapplyAll.store(1, std::memory_order_relaxed); }

// ---- Parameters ----

void PluginCore::setParameter(int32_t index, float value) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kParameterCount))
        return;
    engine.storeParameter(index, value);
    if (listener)
        listener->parameterStored(index, value);
}

float PluginCore::getParameter(int32_t index) const { return engine.readParameter(index); }

// ---- Programs and chunks ----

void PluginCore::selectProgram(int32_t program) {
    currentProgram = program;
    engine.prepare(program, rate);
    for (int i = 0; i < kStoredParameters; ++i)
        setParameter(i, engine.program.loadValue(i));
    engine.currentProgram = program;
    // Comes after the stores, so that the wheels stand on the targets of the new values.
    engine.parkWheels();
    engine.resetVoices();
}

bool PluginCore::setProgram(int32_t program) {
    if (static_cast<uint32_t>(program) >= static_cast<uint32_t>(kProgramCount))
        return false;
    RebuildScope scope(engine.rebuildGuard);
    selectProgram(program);
    return true;
}

void PluginCore::setProgramName(const char* name) { copyName(engine.program.name, name, kProgramNameChars); }

void PluginCore::getProgramName(char* name) const { copyName(name, engine.program.name, kProgramNameChars); }

// Both kinds share one snapshot: the program chunk is the bank chunk without its first 4 bytes,
// 112 - 4 = 108. The memory stays the core's, and the next call of either kind overwrites it.
int32_t PluginCore::getChunk(void** data, bool isPreset) {
    copyBankChunk(chunkSnapshot);
    if (isPreset) {
        *data = chunkSnapshot + 4;
        return kProgramChunkSize;
    }
    *data = chunkSnapshot;
    return kBankChunkSize;
}

void PluginCore::copyBankChunk(uint8_t* bytes) const {
    std::memcpy(bytes, &engine.reservedWord, sizeof engine.reservedWord);
    for (int i = 0; i < kParameterCount; ++i) {
        const float v = engine.program.loadValue(i);
        std::memcpy(bytes + 4 + 4 * i, &v, sizeof v);
    }
    // The name starts at 4 + 4 * 20 = 84 and its 28 bytes end the chunk at 112.
    std::memcpy(bytes + 4 + 4 * kParameterCount, engine.program.name, kProgramNameSize);
}

int32_t PluginCore::setChunk(const void* data, int32_t byteSize, bool isPreset) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // A bank holds the reserved word and then a program (current or older).
    const bool bankWithCurrentProgram = !isPreset && byteSize == kBankChunkSize;
    // A bank of fewer than 4 bytes gives a negative size here, which matches no layout and is
    // refused.
    const int32_t programSize = isPreset ? byteSize : byteSize - 4;
    // The size alone is ambiguous, so isPreset decides: 108 bytes are a current program as a
    // preset, but an older 104-byte one as a bank.
    const bool currentLayout = isPreset && byteSize == kProgramChunkSize;
    if (!bankWithCurrentProgram && !currentLayout && !isOlderProgramLayout(programSize))
        return 0;
    // On a bank the older program sizes shift by the reserved word: 108, 84,
    // 1104 and 1100 hold programs of 104, 80, 1100 and 1096 bytes.
    RebuildScope scope(engine.rebuildGuard);
    if (bankWithCurrentProgram || currentLayout) {
        const uint8_t* image = bytes;
        if (bankWithCurrentProgram) {
            std::memcpy(&engine.reservedWord, bytes, sizeof engine.reservedWord);
            image += 4;
        }
        for (int i = 0; i < kParameterCount; ++i) {
            float v = 0.0f;
            std::memcpy(&v, image + 4 * i, sizeof v);
            engine.program.storeValue(i, v);
        }
        std::memcpy(engine.program.name, image + 4 * kParameterCount, kProgramNameSize);
    } else {
        convertOlderProgram(isPreset ? bytes : bytes + 4, programSize, engine.program);
    }
    // So far only the stored program has changed; selecting it again brings the engine in line,
    // still under the guard.
    selectProgram(currentProgram);
    return 1;
}

// ---- MIDI ----

void PluginCore::applyMidi(const MidiCommand& command) {
    switch (command.action) {
    case MidiAction::noteOn:
        engine.noteOn(command.note);
        break;
    case MidiAction::noteOff:
        engine.noteOff(command.note);
        break;
    case MidiAction::pitchBend:
        // With midiWheel off a bend is dropped, not kept for later.
        if (engine.midiWheel.load(std::memory_order_relaxed))
            setParameter(parameterIndex::pitchWheel, command.bendValue);
        break;
    case MidiAction::ignore:
        break;
    }
}

void PluginCore::applyPendingMidi() {
    if (!engine.rebuildGuard.tryEnterProcessing())
        return; // still rebuilding: keep them for the next block
    for (int i = 0; i < pendingMidi.size(); ++i)
        applyMidi(pendingMidi[i]);
    pendingMidi.clear();
    engine.rebuildGuard.leaveProcessing();
}

void PluginCore::beginMidi() {
    if (pendingMidi.size() > 0)
        applyPendingMidi();
    // The voice list and the bank's transform size must not change under a
    // note: apply the list only while no rebuild runs, else keep it.
    midiEntered = engine.rebuildGuard.tryEnterProcessing();
}

void PluginCore::midiMessage(const uint8_t data[3]) {
    const MidiCommand command = decodeMidi(data);
    if (command.action == MidiAction::ignore)
        return;
    // The guard was tried once, in beginMidi, so a list is applied whole or queued whole, even if
    // the rebuild ends halfway through it.
    if (midiEntered)
        applyMidi(command);
    else
        pendingMidi.push(command);
}

void PluginCore::endMidi() {
    // Leaves the guard only if beginMidi entered it; clearing the flag then keeps a second endMidi
    // from leaving twice.
    if (midiEntered)
        engine.rebuildGuard.leaveProcessing();
    midiEntered = false;
}
