/*
 * Converts between preset file images in memory and PresetFile records. readPresetFile checks the
 * first 16 bytes, lets the type magic choose kind and content, and walks the body through
 * ByteReader; ranges are tested with has before they are read, and problems come back as an error
 * string. writePresetFile appends fields through ByteWriter in file order. A parameter bank is a
 * header followed by complete FxCk records, so one reading and one writing function serve both
 * single programs and banks.
 */
#include "tools/sondrel-render/PresetFile.h"

#include <cstring>

namespace {

// Bounds-checked big-endian reads over the file image.
class ByteReader {
public:
    // Borrows the buffer, which must outlive the reader. Only has tests bounds; the other
    // accessors trust their offset, so a successful has must come first.
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t size() const { return size_; }
    // Written as a subtraction because offset + count could wrap around. With 100 bytes, offset 60
    // and count 50, the test is 50 <= 40 and fails; checking offset first keeps the subtraction
    // from wrapping.
    bool has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }

    uint32_t u32(size_t offset) const {
        const uint8_t* p = data_ + offset;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    }
    int32_t i32(size_t offset) const { return int32_t(u32(offset)); }
    float f32(size_t offset) const {
        uint32_t bits = u32(offset);
        float value;
        // Copies the bit pattern, which keeps the stored float exact and avoids an illegal pointer
        // cast.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string name(size_t offset) const {
        const char* text = reinterpret_cast<const char*>(data_ + offset);
        size_t length = 0;
        // Stops after 27 characters even without a terminating zero, so an unterminated name
        // cannot run into the field behind it.
        while (length < kPresetNameSize - 1 && text[length] != '\0')
            ++length;
        return std::string(text, length);
    }
    const uint8_t* at(size_t offset) const { return data_ + offset; }

private:
    const uint8_t* data_;
    size_t size_;
};

uint32_t byteSwapped(uint32_t v) {
    // Reverses the four bytes: 0x43636E4B ("CcnK") becomes 0x4B6E6343.
    return v >> 24 | (v >> 8 & 0xff00u) | (v << 8 & 0xff0000u) | v << 24;
}

// Some writers stored the magics in their own byte order; accept both.
bool isMagic(uint32_t stored, uint32_t magic) {
    return stored == magic || stored == byteSwapped(magic);
}

// Starts from a fresh result with ok false, so a failed read never returns a half-filled file.
PresetReadResult failure(std::string message) {
    PresetReadResult result;
    result.error = std::move(message);
    return result;
}

// needed is a length counted from the start of the file, not the size of the missing piece, so
// that it compares directly with have.
std::string truncatedMessage(const char* what, size_t needed, size_t have) {
    return std::string("truncated ") + what + ": needs " + std::to_string(needed) + " bytes, the file has " +
           std::to_string(have);
}

// Reads the FxCk record at offset (a program file, or one program of an FxBk bank).
bool readParameterProgram(const ByteReader& in, size_t offset, PresetProgram& out, size_t& recordSize,
                          std::string& error) {
    // Besides guarding the header reads, this keeps the subtraction for available below from
    // wrapping.
    if (!in.has(offset, kProgramHeaderSize)) {
        error = truncatedMessage("program header", offset + kProgramHeaderSize, in.size());
        return false;
    }
    // The byte size at offset + 4 is skipped, and the record's own version at offset + 12 is not
    // examined.
    if (!isMagic(in.u32(offset), kPresetMagic) || !isMagic(in.u32(offset + 8), kProgramParamsMagic)) {
        error = "program record at byte " + std::to_string(offset) + " is not an FxCk record";
        return false;
    }
    int32_t count = in.i32(offset + 24);
    if (count < 0) {
        error = "negative parameter count " + std::to_string(count);
        return false;
    }
    // Dividing the remaining bytes avoids multiplying an untested count. A 100-byte file with the
    // record at 0 has room for (100 - 56) / 4 = 11 values; a count of 12 is refused as needing 104
    // bytes.
    size_t available = (in.size() - offset - kProgramHeaderSize) / 4;
    if (size_t(count) > available) {
        error = truncatedMessage("parameter list", offset + kProgramHeaderSize + size_t(count) * 4, in.size());
        return false;
    }
    out.name = in.name(offset + 28);
    // Allocates only after the count has been shown to fit the file, so a corrupt count cannot
    // demand a huge buffer.
    out.parameters.resize(size_t(count));
    for (size_t i = 0; i < size_t(count); ++i)
        out.parameters[i] = in.f32(offset + kProgramHeaderSize + 4 * i);
    // Tells a bank where the next record starts. It is worked out from the count, not from the
    // stored byte size.
    recordSize = kProgramHeaderSize + size_t(count) * 4;
    return true;
}

// sizeOffset is the position of the 32-bit length; the chunk follows directly. Bytes after the
// chunk are ignored, and a length of zero gives an empty chunk.
bool readChunk(const ByteReader& in, size_t sizeOffset, std::vector<uint8_t>& chunk, std::string& error) {
    if (!in.has(sizeOffset, 4)) {
        error = truncatedMessage("header", sizeOffset + 4, in.size());
        return false;
    }
    int32_t chunkSize = in.i32(sizeOffset);
    // Tested while still signed, because -1 converted to size_t would become an enormous length.
    if (chunkSize < 0) {
        error = "negative chunk size " + std::to_string(chunkSize);
        return false;
    }
    size_t start = sizeOffset + 4;
    if (!in.has(start, size_t(chunkSize))) {
        error = truncatedMessage("chunk", start + size_t(chunkSize), in.size());
        return false;
    }
    chunk.assign(in.at(start), in.at(start) + chunkSize);
    return true;
}

// Appends big-endian fields to a growing buffer. Nothing is positioned by offset except the byte
// size, so the order of calls is the file layout.
class ByteWriter {
public:
    void u32(uint32_t v) {
        bytes.push_back(uint8_t(v >> 24));
        bytes.push_back(uint8_t(v >> 16));
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    // Fills exactly 28 bytes with at least one zero at the end: "Pad" gives 3 characters and 25
    // zeros, while a 30-character name is cut to 27 and one zero.
    void name(const std::string& text) {
        size_t length = text.size() < kPresetNameSize - 1 ? text.size() : kPresetNameSize - 1;
        bytes.insert(bytes.end(), text.begin(), text.begin() + std::ptrdiff_t(length));
        bytes.insert(bytes.end(), kPresetNameSize - length, uint8_t(0));
    }
    void zeros(size_t count) { bytes.insert(bytes.end(), count, uint8_t(0)); }
    void raw(const std::vector<uint8_t>& data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    // Needs the magic and a four-byte placeholder at the front already. The size leaves out those
    // 8 bytes: a 160-byte image stores 152, as bytes 00 00 00 98.
    void patchByteSize() {
        uint32_t size = uint32_t(bytes.size() - 8);
        for (int i = 0; i < 4; ++i)
            bytes[4 + size_t(i)] = uint8_t(size >> (24 - 8 * i));
    }

    std::vector<uint8_t> bytes;
};

void writeParameterProgram(ByteWriter& out, const PresetFile& file, const PresetProgram& program) {
    out.u32(kPresetMagic);
    // The size can be computed up front here: 10 parameters give 48 + 40 = 88 for a 96-byte
    // record. A patch at the end would hit the wrong place for a record inside a bank.
    out.u32(uint32_t(kProgramHeaderSize - 8 + program.parameters.size() * 4));
    out.u32(kProgramParamsMagic);
    // The version of a bank belongs to the bank header, so the records inside it are written as
    // version 1.
    out.i32(file.kind == PresetKind::program ? file.version : 1);
    out.i32(file.fxId);
    out.i32(file.fxVersion);
    out.i32(int32_t(program.parameters.size()));
    out.name(program.name);
    for (float v : program.parameters)
        out.f32(v);
}

} // namespace

std::string fourCharText(uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char(code >> shift & 0xff);
        // Bytes from 0x80 up become '?' whichever way char is signed: as negative values they fail
        // the first test, as positive ones the second.
        text += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return text;
}

PresetReadResult readPresetFile(const uint8_t* data, size_t size) {
    // A null buffer is treated as empty and so ends in the truncated header error below.
    if (data == nullptr)
        size = 0;
    ByteReader in(data, size);
    // Sixteen bytes cover the fields both kinds share at the front: magic, byte size, type magic
    // and version.
    if (!in.has(0, 16))
        return failure(truncatedMessage("header", 16, size));
    if (!isMagic(in.u32(0), kPresetMagic))
        return failure("not a preset file: it does not start with 'CcnK'");

    PresetReadResult result;
    PresetFile& file = result.file;
    uint32_t fxMagic = in.u32(8);
    if (isMagic(fxMagic, kProgramParamsMagic) || isMagic(fxMagic, kProgramChunkMagic)) {
        file.kind = PresetKind::program;
        file.content = isMagic(fxMagic, kProgramChunkMagic) ? PresetContent::chunk : PresetContent::parameters;
    } else if (isMagic(fxMagic, kBankParamsMagic) || isMagic(fxMagic, kBankChunkMagic)) {
        file.kind = PresetKind::bank;
        file.content = isMagic(fxMagic, kBankChunkMagic) ? PresetContent::chunk : PresetContent::parameters;
    } else {
        return failure("unknown preset type '" + fourCharText(fxMagic) + "'");
    }

    // Only the magics are accepted in swapped order; this and the other numbers are read as
    // big-endian.
    file.version = in.i32(12);
    if (file.version != 1 && file.version != 2)
        return failure("unsupported preset version " + std::to_string(file.version));

    std::string error;
    if (file.kind == PresetKind::program) {
        // Covers the ID, version, count and name read below, up to byte 56. The parameter list or
        // chunk is checked separately.
        if (!in.has(0, kProgramHeaderSize))
            return failure(truncatedMessage("program header", kProgramHeaderSize, size));
        file.fxId = in.i32(16);
        file.fxVersion = in.i32(20);
        file.count = in.i32(24);
        if (file.content == PresetContent::parameters) {
            size_t recordSize = 0;
            if (!readParameterProgram(in, 0, file.program, recordSize, error))
                return failure(error);
        } else {
            // This path does not go through readParameterProgram, so the name is taken here.
            file.program.name = in.name(28);
            if (!readChunk(in, kProgramHeaderSize, file.chunk, error))
                return failure(error);
        }
    } else {
        if (!in.has(0, kBankHeaderSize))
            return failure(truncatedMessage("bank header", kBankHeaderSize, size));
        file.fxId = in.i32(16);
        file.fxVersion = in.i32(20);
        file.count = in.i32(24);
        // The field is read only for version 2; in a version 1 bank those bytes are ignored.
        file.currentProgram = file.version == 2 ? in.i32(28) : 0;
        if (file.content == PresetContent::parameters) {
            if (file.count < 0)
                return failure("negative program count " + std::to_string(file.count));
            // Every program takes at least a header; refuse counts the file cannot hold before allocating.
            if (size_t(file.count) > (size - kBankHeaderSize) / kProgramHeaderSize)
                return failure(truncatedMessage("bank", kBankHeaderSize + size_t(file.count) * kProgramHeaderSize,
                                                size));
            size_t offset = kBankHeaderSize;
            file.programs.resize(size_t(file.count));
            for (PresetProgram& program : file.programs) {
                size_t recordSize = 0;
                if (!readParameterProgram(in, offset, program, recordSize, error))
                    return failure(error);
                // Records vary in length with their parameter count, so each start is known only
                // once the record before it has been read.
                offset += recordSize;
            }
        } else if (!readChunk(in, kBankHeaderSize, file.chunk, error)) {
            return failure(error);
        }
    }
    // Set last, after every check has passed.
    result.ok = true;
    return result;
}

std::vector<uint8_t> writePresetFile(const PresetFile& file) {
    ByteWriter out;
    if (file.kind == PresetKind::program && file.content == PresetContent::parameters) {
        // This record carries its own byte size, so it returns without the patch used for the
        // other layouts.
        writeParameterProgram(out, file, file.program);
        return std::move(out.bytes);
    }
    out.u32(kPresetMagic);
    // Holds bytes 4 to 7 open until the full length is known.
    out.u32(0); // byteSize, patched below
    if (file.kind == PresetKind::program) {
        out.u32(kProgramChunkMagic);
        out.i32(file.version);
        out.i32(file.fxId);
        out.i32(file.fxVersion);
        out.i32(file.count);
        out.name(file.program.name);
        out.i32(int32_t(file.chunk.size()));
        out.raw(file.chunk);
    } else {
        bool chunk = file.content == PresetContent::chunk;
        out.u32(chunk ? kBankChunkMagic : kBankParamsMagic);
        out.i32(file.version);
        out.i32(file.fxId);
        out.i32(file.fxVersion);
        // For parameter content the count comes from the list being written, so it cannot disagree
        // with the records that follow.
        out.i32(chunk ? file.count : int32_t(file.programs.size()));
        out.i32(file.version == 2 ? file.currentProgram : 0);
        // Eight 32-bit fields take 32 bytes, and these 124 bring the header to the 156 the reader
        // expects.
        out.zeros(124);
        if (chunk) {
            out.i32(int32_t(file.chunk.size()));
            out.raw(file.chunk);
        } else {
            for (const PresetProgram& program : file.programs)
                writeParameterProgram(out, file, program);
        }
    }
    out.patchByteSize();
    // bytes is a member of a local object, so without the move the whole image would be copied.
    return std::move(out.bytes);
}
