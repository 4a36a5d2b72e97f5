#pragma once
// Program (.fxp) and bank (.fxb) files: the host-side preset formats of VST 2.4.
//
// A file is a big-endian header followed either by parameter values (FxCk,
// FxBk) or by one opaque chunk that only the plug-in understands (FPCh, FBCh).
//
// Reading takes the whole file as bytes and never reads past them. It ignores
// the header's byteSize (hosts write it wrongly) and trusts only the buffer
// length and the chunkSize field; it accepts versions 1 and 2 and the four
// character magics in either byte order. Writing always produces big-endian
// magics, byteSize = file length - 8, and the version stored in the record.
//
// Pure functions, no I/O, no exceptions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Four-character codes as the files store them (first character in the most significant byte).
constexpr uint32_t fourCharCode(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

constexpr uint32_t kPresetMagic = fourCharCode("CcnK");
constexpr uint32_t kProgramParamsMagic = fourCharCode("FxCk");
constexpr uint32_t kProgramChunkMagic = fourCharCode("FPCh");
constexpr uint32_t kBankParamsMagic = fourCharCode("FxBk");
constexpr uint32_t kBankChunkMagic = fourCharCode("FBCh");

constexpr size_t kPresetNameSize = 28;        // at most 27 characters and a terminating zero
constexpr size_t kProgramHeaderSize = 56;     // up to the parameters or the chunk size
constexpr size_t kBankHeaderSize = 156;       // up to the programs or the chunk size

enum class PresetKind { program, bank };
enum class PresetContent { parameters, chunk };

// One program of a parameter bank (FxBk), or the body of an FxCk file.
struct PresetProgram {
    std::string name;              // at most 27 characters
    std::vector<float> parameters; // normalised values
};

struct PresetFile {
    PresetKind kind = PresetKind::program;
    PresetContent content = PresetContent::chunk;
    int32_t version = 1;
    int32_t fxId = 0;             // must equal the plug-in's uniqueID
    int32_t fxVersion = 0;        // the plug-in's version
    int32_t count = 0;            // numParams (program) or numPrograms (bank) as stored; not trusted
    int32_t currentProgram = 0;   // banks of version 2 only
    PresetProgram program;        // program files: name and (FxCk) parameters
    std::vector<PresetProgram> programs; // FxBk banks
    std::vector<uint8_t> chunk;   // FPCh and FBCh
};

struct PresetReadResult {
    bool ok = false;
    PresetFile file;
    std::string error; // one line, set when !ok
};

PresetReadResult readPresetFile(const uint8_t* data, size_t size);

// The complete file image. count is written as the number of parameters
// (program) or programs (bank) actually present for parameter content, and as
// stored in the record for chunk content.
std::vector<uint8_t> writePresetFile(const PresetFile& file);

std::string fourCharText(uint32_t code); // "Sdrl"; non-printing bytes as '?'
