/*
 * Hosts one VST 2.4 effect for offline work: it opens the library, creates the instance, checks
 * its record and then drives it through dispatcher opcodes. Loading parses the file in readPreset
 * before any of it reaches the plug-in, then hands over either an opaque chunk or single parameter
 * values. Saving runs the other way: a PresetFile is filled from the plug-in and its image goes to
 * writeFileReplacing. Parameter banks use the plug-in's current program as a cursor, so those
 * paths move it and select a program again afterwards. The resumed_ flag pairs resume with
 * suspend, and failures leave as RenderError with an exit code.
 */
#include "tools/sondrel-render/PluginSession.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "tools/sondrel-render/MusicianUnits.h"
#include "tools/sondrel-render/RenderError.h"
#include "tools/sondrel-render/ReplacedFile.h"

namespace {

// Plug-ins write strings of their own length; give them far more than the
// limits say and cut the answer at a terminator we place ourselves.
constexpr size_t kTextBuffer = 512;

// The buffer starts zeroed, so a plug-in that ignores the opcode gives an empty string instead of
// stack garbage.
std::string dispatchText(PluginInstance& plugin, int32_t opcode, int32_t index) {
    char text[kTextBuffer] = {};
    plugin.dispatch(opcode, index, 0, text, 0.0f);
    text[kTextBuffer - 1] = '\0';
    return text;
}

std::string lowerCase(std::string text) {
    // The cast matters for bytes above 0x7f: where char is signed they would reach tolower as
    // negative values, which is undefined behaviour.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void copyText(const char* text, void* ptr, size_t capacity) {
    if (ptr == nullptr)
        return;
    // Cuts the text to capacity - 1 characters and still terminates it; the "%s" keeps a percent
    // sign in the text from being taken as a format.
    std::snprintf(static_cast<char*>(ptr), capacity, "%s", text);
}

} // namespace

// A throw in here skips the destructor, but the members already built are still destroyed in
// reverse order, so the instance goes before its library.
PluginSession::PluginSession(const std::string& libraryPath, double sampleRate, int blockSize)
    : sampleRate_(sampleRate), blockSize_(blockSize) {
    std::string error;
    library_ = PluginLibrary::open(libraryPath, error);
    if (!library_)
        throw RenderError(ExitCode::plugin, error);
    // The callback holds this, which ties the effect to this object's address. An effect may call
    // back while it is being created, so answerHost relies only on sampleRate_ and blockSize_,
    // which the initialiser list has already set.
    instance_ = library_->instantiate(
        [this](AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
            return answerHost(opcode, index, value, ptr, opt);
        },
        error);
    if (!instance_)
        throw RenderError(ExitCode::plugin, libraryPath + " is not a usable VST 2.4 plug-in: " + error);
    // The function pointers are tested before the first dispatch, because everything below calls
    // through them.
    AEffect& e = effect();
    if (e.processReplacing == nullptr || e.dispatcher == nullptr || e.getParameter == nullptr ||
        e.setParameter == nullptr)
        throw RenderError(ExitCode::plugin, libraryPath + " is not a usable VST 2.4 plug-in: it cannot process");
    // These counts drive loops and messages later on, so a negative or huge value from a broken
    // record is stopped here.
    if (e.numParams < 0 || e.numParams > 100000 || e.numInputs < 0 || e.numInputs > 256 || e.numOutputs < 0 ||
        e.numOutputs > 256)
        throw RenderError(ExitCode::plugin, libraryPath + " is not a usable VST 2.4 plug-in: implausible record");

    // effOpen goes first; the sample rate and block size are set while the effect is still
    // suspended, before any resume.
    instance_->dispatch(effOpen);
    instance_->dispatch(effSetSampleRate, 0, 0, nullptr, float(sampleRate_));
    instance_->dispatch(effSetBlockSize, 0, blockSize_);
}

PluginSession::~PluginSession() {
    if (instance_) {
        // Processing must have stopped before the effect is closed. This does nothing if resume
        // was never called.
        suspend();
        instance_.reset(); // effClose while the library is still loaded
    }
}

// Answers the effect's questions from fixed values and the two constructor arguments. An opcode
// not listed gets 0, the usual answer for something a host does not support.
intptr_t PluginSession::answerHost(int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    switch (opcode) {
    case audioMasterVersion: return kVstVersion;
    // The answer is an integer, so a fractional rate loses its fraction here; effSetSampleRate
    // passes the rate as a float.
    case audioMasterGetSampleRate: return intptr_t(sampleRate_);
    case audioMasterGetBlockSize: return blockSize_;
    case audioMasterGetCurrentProcessLevel: return 4; // offline
    case audioMasterGetVendorString: copyText("Sondrel", ptr, kVstMaxVendorStrLen); return 1;
    case audioMasterGetProductString: copyText("sondrel-render", ptr, kVstMaxProductStrLen); return 1;
    case audioMasterGetVendorVersion: return 1;
    case audioMasterCanDo:
        if (ptr != nullptr) {
            const char* what = static_cast<const char*>(ptr);
            if (std::strcmp(what, "sendVstEvents") == 0 || std::strcmp(what, "sendVstMidiEvent") == 0)
                return 1;
        }
        return 0;
    // Acknowledged without further work: numParams, initialDelay and the other record fields are
    // read from the AEffect at each use, so no cached copy goes stale.
    case audioMasterIOChanged:
    case audioMasterUpdateDisplay: return 1;
    default: return 0;
    }
}

// Asks the plug-in afresh on each call, so the values are a snapshot that later parameter changes
// do not update.
std::vector<ParameterInfo> PluginSession::parameters() {
    std::vector<ParameterInfo> list;
    for (int i = 0; i < effect().numParams; ++i) {
        ParameterInfo p;
        p.index = i;
        p.name = dispatchText(*instance_, effGetParamName, i);
        p.label = dispatchText(*instance_, effGetParamLabel, i);
        p.value = instance_->getParameter(i);
        list.push_back(p);
    }
    return list;
}

std::string PluginSession::programName() {
    std::string name = dispatchText(*instance_, effGetProgramName, 0);
    // Keeps at most 27 characters, the most the name field of a preset file can hold.
    return name.substr(0, kPresetNameSize - 1);
}

void PluginSession::setProgramName(const std::string& name) {
    // Hosts pass at most 23 characters; the program record itself holds 27.
    char text[kPresetNameSize] = {};
    std::snprintf(text, sizeof text, "%s", name.c_str());
    instance_->dispatch(effSetProgramName, 0, 0, text, 0.0f);
}

// With byIndex set, key serves only the error message and index decides. Otherwise the names are
// compared in two passes, exact first.
int PluginSession::resolveParameter(const std::string& key, bool byIndex, int index) {
    int count = effect().numParams;
    if (byIndex) {
        if (index < 0 || index >= count)
            throw RenderError(ExitCode::parameter, "no parameter " + key + ": the plug-in has parameters 0 to " +
                                                       std::to_string(count - 1));
        return index;
    }
    std::vector<ParameterInfo> list = parameters();
    std::vector<int> matches;
    for (const ParameterInfo& p : list)
        if (p.name == key)
            matches.push_back(p.index);
    // The looser pass runs only when no exact match exists. With parameters "Mix" and "mix", the
    // key "mix" finds one exactly, while "MIX" matches both here and is reported as ambiguous.
    if (matches.empty())
        for (const ParameterInfo& p : list)
            if (lowerCase(p.name) == lowerCase(key))
                matches.push_back(p.index);
    if (matches.size() == 1)
        return matches[0];
    if (matches.size() > 1)
        throw RenderError(ExitCode::parameter, "parameter name '" + key + "' is ambiguous (indices " +
                                                   std::to_string(matches[0]) + ", " + std::to_string(matches[1]) +
                                                   (matches.size() > 2 ? ", ..." : "") + "); use its index");
    throw RenderError(ExitCode::parameter, "unknown parameter '" + key + "' (see --list)");
}

// Each check relies on the one before: the file is readable, parses, is of the wanted kind,
// belongs to this plug-in and has content it can take.
PresetFile PluginSession::readPreset(const std::string& path, PresetKind expected) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!readWholeFile(path, bytes, reason))
        throw RenderError(ExitCode::preset, "cannot read " + path + ": " + reason);
    PresetReadResult result = readPresetFile(bytes.data(), bytes.size());
    if (!result.ok)
        throw RenderError(ExitCode::preset, path + ": " + result.error);
    const PresetFile& file = result.file;
    if (file.kind != expected)
        throw RenderError(ExitCode::preset, path + (expected == PresetKind::program
                                                        ? ": is a bank (.fxb); load it with --load-bank"
                                                        : ": is a single program (.fxp); load it with --load-preset"));
    if (file.fxId != uniqueId())
        throw RenderError(ExitCode::preset, path + ": made for plug-in '" + fourCharText(uint32_t(file.fxId)) +
                                                "', this plug-in is '" + fourCharText(uint32_t(uniqueId())) + "'");
    // Only this direction is refused. A file of plain parameter values is accepted even by a
    // plug-in that uses chunks, since setParameter works there too.
    if (file.content == PresetContent::chunk && !usesChunks())
        throw RenderError(ExitCode::preset, path + ": holds a chunk, but this plug-in does not take chunks");
    return file;
}

// The index passed with effSetChunk tells the plug-in what the bytes are: 1 for the current
// program, 0 for the whole bank.
void PluginSession::setChunk(const std::vector<uint8_t>& chunk, bool isPreset, const std::string& path) {
    // The plug-in may keep nothing of it after the call; a copy keeps the file's bytes untouched.
    std::vector<uint8_t> copy = chunk;
    intptr_t accepted =
        instance_->dispatch(effSetChunk, isPreset ? 1 : 0, intptr_t(copy.size()), copy.data(), 0.0f);
    // Hosts ignore this answer and many plug-ins give 0 whatever happened; Sondrel
    // answers 0 only for a chunk it did not take, so its answer is believed.
    if (accepted == 0 && uniqueId() == kSondrelUniqueId)
        throw RenderError(ExitCode::preset, path + ": the plug-in refused its " + std::to_string(copy.size()) +
                                                "-byte chunk (corrupt, or of an unknown layout)");
}

void PluginSession::applyParameterProgram(const PresetProgram& program, const std::string& path) {
    // Compared before the first setParameter, so a program of the wrong length changes none of the
    // current program's values.
    if (int(program.parameters.size()) != effect().numParams)
        throw RenderError(ExitCode::preset, path + ": holds " + std::to_string(program.parameters.size()) +
                                                " parameters, the plug-in has " + std::to_string(effect().numParams));
    for (size_t i = 0; i < program.parameters.size(); ++i)
        instance_->setParameter(int32_t(i), program.parameters[i]);
    setProgramName(program.name);
}

// For chunk content the name in the file header is not applied; whether the name changes is left
// to the chunk itself.
void PluginSession::loadPreset(const std::string& path) {
    PresetFile file = readPreset(path, PresetKind::program);
    if (file.content == PresetContent::chunk)
        setChunk(file.chunk, true, path);
    else
        applyParameterProgram(file.program, path);
}

void PluginSession::loadBank(const std::string& path) {
    PresetFile file = readPreset(path, PresetKind::bank);
    if (file.content == PresetContent::chunk) {
        setChunk(file.chunk, false, path);
        return;
    }
    // Checked before any program is selected, so a bank of the wrong size leaves the plug-in as it
    // was.
    if (int(file.programs.size()) != effect().numPrograms)
        throw RenderError(ExitCode::preset, path + ": holds " + std::to_string(file.programs.size()) +
                                                " programs, the plug-in has " + std::to_string(effect().numPrograms));
    // Remembered because the loop below moves the current program, and a version 1 bank stores no
    // selection of its own.
    intptr_t current = instance_->dispatch(effGetProgram);
    for (size_t p = 0; p < file.programs.size(); ++p) {
        // setParameter and effSetProgramName act on the current program, so each one has to be
        // selected before it is filled.
        instance_->dispatch(effSetProgram, 0, intptr_t(p));
        applyParameterProgram(file.programs[p], path);
    }
    intptr_t select = file.version == 2 ? file.currentProgram : current;
    // currentProgram comes straight from the file, so it is sent only if the plug-in has such a
    // program.
    if (select >= 0 && select < effect().numPrograms)
        instance_->dispatch(effSetProgram, 0, select);
}

// Reads only the program selected at the moment; saveBank therefore selects each one before
// calling this.
PresetProgram PluginSession::currentParameterProgram() {
    PresetProgram program;
    program.name = programName();
    for (int i = 0; i < effect().numParams; ++i)
        program.parameters.push_back(instance_->getParameter(i));
    return program;
}

PresetFile PluginSession::fileHeader(PresetKind kind, PresetContent content) {
    PresetFile file;
    file.kind = kind;
    file.content = content;
    // Version 1 has no current program field, so a saved bank does not record which program was
    // selected.
    file.version = 1;
    file.fxId = uniqueId();
    file.fxVersion = effect().version;
    // An effect with 12 parameters and 8 programs gets 12 in a program file and 8 in a bank.
    file.count = kind == PresetKind::program ? effect().numParams : effect().numPrograms;
    return file;
}

void PluginSession::savePreset(const std::string& path) {
    PresetFile file = fileHeader(PresetKind::program, usesChunks() ? PresetContent::chunk : PresetContent::parameters);
    if (usesChunks()) {
        file.program.name = programName();
        void* data = nullptr;
        // The plug-in sets data to point at its own memory and returns the length; index 1 asks
        // for the current program. The bytes are copied at once, before any further call could
        // change them.
        intptr_t size = instance_->dispatch(effGetChunk, 1, 0, &data, 0.0f);
        // An empty chunk is allowed even with a null pointer. The limit of 1073741824 bytes also
        // keeps the length within the signed 32-bit size field of the file.
        if (size < 0 || (size > 0 && data == nullptr) || size > (intptr_t(1) << 30))
            throw RenderError(ExitCode::output, "cannot write " + path + ": the plug-in gave no program chunk");
        file.chunk.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    } else {
        file.program = currentParameterProgram();
    }
    // Reached only once the whole record has been gathered, so a chunk error above leaves an
    // existing file at this path untouched.
    writeFileReplacing(path, writePresetFile(file));
}

void PluginSession::saveBank(const std::string& path) {
    PresetFile file = fileHeader(PresetKind::bank, usesChunks() ? PresetContent::chunk : PresetContent::parameters);
    if (usesChunks()) {
        void* data = nullptr;
        // Index 0 asks for the whole bank, where savePreset passes 1 for one program.
        intptr_t size = instance_->dispatch(effGetChunk, 0, 0, &data, 0.0f);
        if (size < 0 || (size > 0 && data == nullptr) || size > (intptr_t(1) << 30))
            throw RenderError(ExitCode::output, "cannot write " + path + ": the plug-in gave no bank chunk");
        file.chunk.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    } else {
        intptr_t current = instance_->dispatch(effGetProgram);
        for (int p = 0; p < effect().numPrograms; ++p) {
            instance_->dispatch(effSetProgram, 0, p);
            file.programs.push_back(currentParameterProgram());
        }
        // The loop leaves the last program selected; this returns to the one in use before saving.
        instance_->dispatch(effSetProgram, 0, current);
    }
    writeFileReplacing(path, writePresetFile(file));
}

// Repeated calls do nothing, so the plug-in never sees two starts without a stop between them. The
// effect is switched on before processing starts.
void PluginSession::resume() {
    if (resumed_)
        return;
    instance_->dispatch(effMainsChanged, 0, 1);
    instance_->dispatch(effStartProcess);
    resumed_ = true;
}

void PluginSession::suspend() {
    if (!resumed_)
        return;
    // The reverse of resume: processing stops first, then the effect is switched off.
    instance_->dispatch(effStopProcess);
    instance_->dispatch(effMainsChanged, 0, 0);
    resumed_ = false;
}

std::string formatParameterList(const std::vector<ParameterInfo>& parameters, const std::string& programName) {
    std::string text = "program: " + programName + "\n";
    for (const ParameterInfo& p : parameters) {
        // Name and label come from dispatchText with at most 511 characters each; the remaining
        // bytes hold the index, spacing and value. The widths in the format are minimums, so long
        // names are not cut.
        char line[kTextBuffer * 2 + 64];
        // %.9g prints every float exactly enough to read it back bit for bit.
        std::snprintf(line, sizeof line, "%3d  %-20s %-10s %.9g\n", p.index, p.name.c_str(), p.label.c_str(),
                      double(p.value));
        text += line;
    }
    return text;
}
