// The offline host's .fxp/.fxb reader on arbitrary bytes. Checks: reading
// never goes past the bytes it is given; what it accepts writes back into a
// file that reads as the same record; and the chunk or parameters of an
// accepted file load into the plug-in as the renderer loads them, after
// which processing stays within the output bound.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzedPlugin.h"
#include "tools/sondrel-render/PresetFile.h"

namespace {

bool samePrograms(const PresetProgram& a, const PresetProgram& b) {
    return a.name == b.name && a.parameters.size() == b.parameters.size() &&
           (a.parameters.empty() ||
            std::memcmp(a.parameters.data(), b.parameters.data(), a.parameters.size() * sizeof(float)) == 0);
}

void expectRoundTrip(const PresetFile& file) {
    const std::vector<uint8_t> written = writePresetFile(file);
    const PresetReadResult again = readPresetFile(written.data(), written.size());
    if (!again.ok)
        fuzzFailure("a written preset file does not read back");
    const PresetFile& b = again.file;
    if (b.kind != file.kind || b.content != file.content || b.version != file.version || b.fxId != file.fxId ||
        b.fxVersion != file.fxVersion || b.chunk != file.chunk || !samePrograms(b.program, file.program) ||
        b.programs.size() != file.programs.size())
        fuzzFailure("a written preset file reads back differently");
    for (size_t i = 0; i < b.programs.size(); ++i)
        if (!samePrograms(b.programs[i], file.programs[i]))
            fuzzFailure("a bank program reads back differently, program", static_cast<double>(i));
}

void loadIntoPlugin(const PresetFile& file, const uint8_t* data, size_t size) {
    FuzzedPlugin& plugin = FuzzedPlugin::forInput(data, size);
    const bool isPreset = file.kind == PresetKind::program;
    if (file.content == PresetContent::chunk) {
        if (plugin.mayRebuild()) // an accepted chunk rebuilds the bank
            plugin.loadChunk(file.chunk, static_cast<int32_t>(file.chunk.size()), isPreset);
    } else {
        const PresetProgram& program = isPreset || file.programs.empty() ? file.program : file.programs[0];
        for (size_t i = 0; i < program.parameters.size() && i < 20; ++i)
            plugin.setParameter(static_cast<int32_t>(i), program.parameters[i]);
    }
    plugin.processPlain(256, 256);
    plugin.expectStoredValues();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exactly sized copy, so a read past the end is reported.
    std::vector<uint8_t> bytes(data, data + size);
    const PresetReadResult read = readPresetFile(bytes.empty() ? nullptr : bytes.data(), bytes.size());
    if (!read.ok) {
        if (read.error.empty())
            fuzzFailure("a refused preset file has no error text");
        return 0;
    }
    expectRoundTrip(read.file);
    if (read.file.chunk.size() <= 8192)
        loadIntoPlugin(read.file, data, size);
    return 0;
}
