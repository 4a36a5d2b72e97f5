// The .fxp/.fxb reader and writer: exact layouts, what readers must tolerate,
// and refusal (never a read past the buffer) of everything truncated or corrupt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "tools/sondrel-render/PresetFile.h"

namespace {

// Assembles four bytes with the most significant first. The casts come before the shifts because a
// byte promotes to int, where a shift by 24 could reach the sign bit. There is no bounds check:
// the buffer must hold offset + 4 bytes.
uint32_t bigEndianAt(const std::vector<uint8_t>& b, size_t offset) {
    return uint32_t(b[offset]) << 24 | uint32_t(b[offset + 1]) << 16 | uint32_t(b[offset + 2]) << 8 | b[offset + 3];
}

// The shift runs 24, 16, 8, 0, so the highest byte lands first. It overwrites in place and never
// grows the buffer, so the four bytes must exist already.
void putBigEndian(std::vector<uint8_t>& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[offset + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// A program whose state is an opaque chunk. The bytes follow i * 7 + 3 modulo 256, starting 3, 10,
// 17 and wrapping from 255 at i = 36 to 6 at i = 37, so a shifted or shortened chunk does not
// compare equal.
PresetFile chunkProgram() {
    PresetFile f;
    f.kind = PresetKind::program;
    f.content = PresetContent::chunk;
    f.fxId = int32_t(fourCharCode("Sdrl"));
    f.fxVersion = 1;
    f.count = 20;
    f.program.name = "Bright choir";
    for (int i = 0; i < 108; ++i)
        f.chunk.push_back(uint8_t(i * 7 + 3));
    return f;
}

PresetFile chunkBank() {
    PresetFile f = chunkProgram();
    f.kind = PresetKind::bank;
    f.count = 1;
    // Grows the 108 bytes by four of 0xab, so a bank's chunk differs from the program's in both
    // length and content.
    f.chunk.resize(112, 0xab);
    return f;
}

// A program stored as a plain list of values, with both ends of the range, 0 and 1, among them.
PresetFile parameterProgram() {
    PresetFile f;
    f.kind = PresetKind::program;
    f.content = PresetContent::parameters;
    f.fxId = int32_t(fourCharCode("TGai"));
    f.fxVersion = 3;
    f.program.name = "Init";
    f.program.parameters = {0.25f, 1.0f, 0.0f};
    return f;
}

PresetFile parameterBank() {
    PresetFile f = parameterProgram();
    f.kind = PresetKind::bank;
    // Six different values, so swapped programs or parameters would be noticed. Both programs have
    // three values, like the single program this is built from.
    f.programs = {{"One", {0.1f, 0.2f, 0.3f}}, {"Two", {0.4f, 0.5f, 0.6f}}};
    return f;
}

// Compares what a round trip must preserve. The count is left out, and the single program is
// compared only for the program kind, since chunkBank and parameterBank still carry one from the
// program they start from.
void expectSame(const PresetFile& a, const PresetFile& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.content, b.content);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.fxId, b.fxId);
    EXPECT_EQ(a.fxVersion, b.fxVersion);
    EXPECT_EQ(a.chunk, b.chunk);
    if (a.kind == PresetKind::program) {
        EXPECT_EQ(a.program.name, b.program.name);
        EXPECT_EQ(a.program.parameters, b.program.parameters);
    }
    // The sizes must agree before the loop indexes both lists. ASSERT leaves only this function;
    // the calling test carries on.
    ASSERT_EQ(a.programs.size(), b.programs.size());
    for (size_t i = 0; i < a.programs.size(); ++i) {
        EXPECT_EQ(a.programs[i].name, b.programs[i].name);
        EXPECT_EQ(a.programs[i].parameters, b.programs[i].parameters);
    }
}

PresetReadResult read(const std::vector<uint8_t>& bytes) { return readPresetFile(bytes.data(), bytes.size()); }

} // namespace

TEST(PresetFile, EveryKindRoundTrips) {
    for (const PresetFile& original : {chunkProgram(), chunkBank(), parameterProgram(), parameterBank()}) {
        std::vector<uint8_t> bytes = writePresetFile(original);
        PresetReadResult back = read(bytes);
        ASSERT_TRUE(back.ok) << back.error;
        expectSame(back.file, original);
        // The size field does not count the first magic or itself, which are 4 bytes each: a file
        // of 168 bytes carries 160 here.
        EXPECT_EQ(bigEndianAt(bytes, 4), bytes.size() - 8) << "byteSize is the file length - 8";
    }
}

TEST(PresetFile, ChunkProgramLayout) {
    std::vector<uint8_t> b = writePresetFile(chunkProgram());
    // The 60 header bytes are 28 up to the name, 28 for the name and 4 for the chunk size.
    ASSERT_EQ(b.size(), 60u + 108u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "CcnK");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "FPCh");
    EXPECT_EQ(bigEndianAt(b, 12), 1u) << "fxp version 1";
    EXPECT_EQ(std::string(b.begin() + 16, b.begin() + 20), "Sdrl");
    EXPECT_EQ(bigEndianAt(b, 24), 20u);
    // Read as a C string, so it stops at the first zero. The loop below then checks that the rest
    // of the field, bytes 40 to 55, is zero too, with nothing left over from memory.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[28])), "Bright choir");
    for (size_t i = 28 + 12; i < 56; ++i)
        EXPECT_EQ(b[i], 0) << "the name is zero-padded, byte " << i;
    EXPECT_EQ(bigEndianAt(b, 56), 108u);
    EXPECT_EQ(b[60], 3) << "the chunk follows its size";
}

TEST(PresetFile, ChunkBankLayout) {
    std::vector<uint8_t> b = writePresetFile(chunkBank());
    // A bank has no name field: after the first 28 bytes come 128 zero bytes and then the chunk
    // size at offset 156, which makes 160 before the chunk.
    ASSERT_EQ(b.size(), 160u + 112u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "FBCh");
    EXPECT_EQ(bigEndianAt(b, 12), 1u) << "fxb version 1";
    EXPECT_EQ(bigEndianAt(b, 24), 1u) << "numPrograms";
    for (size_t i = 28; i < 156; ++i)
        ASSERT_EQ(b[i], 0) << "currentProgram and the reserved bytes are zero, byte " << i;
    EXPECT_EQ(bigEndianAt(b, 156), 112u);
}

TEST(PresetFile, LongNamesAreCutTo27Characters) {
    PresetFile f = chunkProgram();
    f.program.name = std::string(40, 'n');
    std::vector<uint8_t> b = writePresetFile(f);
    // The field spans bytes 28 to 55. The 27th character sits at 54, and byte 55 stays zero so
    // that readers expecting a terminated string find its end.
    EXPECT_EQ(b[28 + 26], 'n');
    EXPECT_EQ(b[28 + 27], 0);
    EXPECT_EQ(read(b).file.program.name, std::string(27, 'n'));
}

TEST(PresetFile, ReaderToleratesWhatOtherHostsWrite) {
    // byteSize wrong or zero, magics in little-endian order, version 2 with a
    // current program, bytes after the chunk: all read the same chunk.
    std::vector<uint8_t> program = writePresetFile(chunkProgram());
    std::vector<uint8_t> bank = writePresetFile(chunkBank());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Takes the bytes by value, so each change is made to a fresh copy and the variants do not add
    // up.
    auto variant = [&](const char* what, std::vector<uint8_t> b, auto change) {
        change(b);
        cases.push_back({what, b});
    };
    variant("byteSize 0", program, [](auto& b) { putBigEndian(b, 4, 0); });
    // The right value is the length minus 8; here it is the whole length, 168 instead of 160.
    variant("byteSize 8 too many", program, [](auto& b) { putBigEndian(b, 4, uint32_t(b.size())); });
    // Only the two tags are turned round, "CcnK" into "KncC" and "FPCh" into "hCPF". The numbers
    // between and after them stay big-endian, so the reader must not switch byte order for the
    // whole file.
    variant("magics little-endian", program, [](auto& b) {
        std::reverse(b.begin(), b.begin() + 4);
        std::reverse(b.begin() + 8, b.begin() + 12);
    });
    variant("version 2", program, [](auto& b) { putBigEndian(b, 12, 2); });
    // The size at offset 56 still says 108, so the 16 extra bytes must not end up in the chunk.
    variant("trailing bytes", program, [](auto& b) { b.insert(b.end(), 16, 0xee); });
    variant("numParams holding numPrograms", program, [](auto& b) { putBigEndian(b, 24, 1); });
    for (const Case& c : cases) {
        PresetReadResult r = read(c.bytes);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(r.file.chunk, chunkProgram().chunk) << c.what;
        EXPECT_EQ(r.file.program.name, "Bright choir") << c.what;
    }

    putBigEndian(bank, 12, 2);
    putBigEndian(bank, 28, 0);
    // Here only the type tag is reversed and the leading "CcnK" is not, so the order of one tag
    // says nothing about the other.
    std::reverse(bank.begin() + 8, bank.begin() + 12);
    PresetReadResult r = read(bank);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.file.kind, PresetKind::bank);
    // The version found in the file is reported as it stands, not normalised to 1.
    EXPECT_EQ(r.file.version, 2);
    EXPECT_EQ(r.file.chunk, chunkBank().chunk);
}

TEST(PresetFile, EveryTruncationIsRefused) {
    for (const PresetFile& original : {chunkProgram(), chunkBank(), parameterProgram(), parameterBank()}) {
        std::vector<uint8_t> full = writePresetFile(original);
        // Tries each length from 0 to one byte short of the whole file, so a cut inside any field
        // is covered, as is one that loses only the final byte.
        for (size_t length = 0; length < full.size(); ++length) {
            // An exact-size heap copy: any read past it is caught by the sanitizer builds.
            std::vector<uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(length));
            PresetReadResult r = read(cut);
            ASSERT_FALSE(r.ok) << "length " << length << " of " << full.size();
            // With fewer than 4 bytes not even the first tag is complete, and the error must call
            // that truncated rather than a wrong file type.
            EXPECT_NE(r.error.find(length < 4 ? "truncated" : ""), std::string::npos);
            // Errors must fit on one line, because the tool prints them as a single-line message.
            EXPECT_EQ(r.error.find('\n'), std::string::npos);
        }
    }
    // A null pointer must be refused even when the length given with it claims there are bytes.
    EXPECT_FALSE(readPresetFile(nullptr, 100).ok);
}

TEST(PresetFile, CorruptHeadersAreRefusedWithAReason) {
    std::vector<uint8_t> program = writePresetFile(chunkProgram());
    std::vector<uint8_t> params = writePresetFile(parameterBank());
    struct Case {
        const char* what;
        std::vector<uint8_t> base;
        size_t offset;
        uint32_t value;
        const char* reason;
    };
    // Each row overwrites one 32-bit field of a valid file and leaves the rest intact, so the
    // error can only come from that field. A chunk size of 109 is one more than the file holds,
    // and 0xffffffff reads as -1. In the parameter bank the first inner record starts at 156, so
    // 156 + 8 is its type and 156 + 24 its parameter count.
    const Case cases[] = {
        {"no CcnK", program, 0, fourCharCode("RIFF"), "not a preset file"},
        {"unknown type", program, 8, fourCharCode("FxZz"), "unknown preset type 'FxZz'"},
        {"version 0", program, 12, 0, "unsupported preset version 0"},
        {"version 3", program, 12, 3, "unsupported preset version 3"},
        {"chunk size past the end", program, 56, 109, "truncated chunk"},
        {"chunk size huge", program, 56, 0x7fffffff, "truncated chunk"},
        {"chunk size negative", program, 56, 0xffffffff, "negative chunk size"},
        {"program count huge", params, 24, 0x7fffffff, "truncated bank"},
        {"program count negative", params, 24, 0x80000000, "negative program count"},
        {"parameter count too high", params, 156 + 24, 100, "truncated parameter list"},
        {"inner record not FxCk", params, 156 + 8, fourCharCode("FPCh"), "not an FxCk record"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = c.base;
        putBigEndian(b, c.offset, c.value);
        PresetReadResult r = read(b);
        ASSERT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": " << r.error;
    }
}

TEST(PresetFile, RandomDamageNeverReadsOutOfBounds) {
    // Seeded byte flips and cuts of valid files: each read ends in a result or an error.
    const uint32_t seed = 20261218;
    // The standard fixes the sequence of mt19937, so the seed in a failure message brings the same
    // damage back. One generator serves the four files in turn, so a single trial cannot be
    // replayed without those before it.
    std::mt19937 random(seed);
    for (const PresetFile& original : {chunkProgram(), chunkBank(), parameterProgram(), parameterBank()}) {
        std::vector<uint8_t> full = writePresetFile(original);
        for (int trial = 0; trial < 1500; ++trial) {
            std::vector<uint8_t> b = full;
            // One to four bytes are overwritten. The same position may be drawn twice, or a byte
            // may receive the value it had, so some trials change less.
            int flips = 1 + int(random() % 4);
            for (int i = 0; i < flips; ++i)
                b[random() % b.size()] = uint8_t(random());
            // The new length runs from 0 to the full size inclusive, so both the empty file and
            // the uncut one can occur. The cut comes after the flips because choosing a position
            // in an empty buffer would divide by zero.
            b.resize(random() % (b.size() + 1));
            PresetReadResult r = read(b);
            ASSERT_TRUE(r.ok || !r.error.empty()) << "seed " << seed << " trial " << trial;
            if (r.ok && r.file.content == PresetContent::chunk) {
                // A chunk longer than the file it came from would mean that the reader believed a
                // damaged size field.
                ASSERT_LE(r.file.chunk.size(), b.size()) << "seed " << seed << " trial " << trial;
            }
        }
    }
}
