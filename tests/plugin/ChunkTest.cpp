// Program and bank chunks through the built module: round trips, the older
// layouts recognised by size with their conversions, and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/plugin/PluginHarness.h"

namespace {

// Little-endian floats at 4-byte steps, as the chunk layouts store them.
std::vector<uint8_t> floatImage(size_t byteSize, float fill) {
    std::vector<uint8_t> bytes(byteSize, 0);
    // Bytes left over after the last whole float stay 0: 107 bytes hold 26 floats in 104 bytes and
    // 3 zeros.
    for (size_t k = 0; k + 4 <= byteSize; k += 4)
        std::memcpy(&bytes[k], &fill, 4);
    return bytes;
}

// The offset is in bytes, not slots, and offset + 4 must lie within the vector, since nothing is
// checked here. memcpy has no alignment demand, which a float pointer into a byte vector would
// have.
void putFloat(std::vector<uint8_t>& bytes, size_t offset, float v) { std::memcpy(&bytes[offset], &v, 4); }

// Q[k] = 0.01 * (k + 1): every slot recognisable.
std::vector<uint8_t> numberedProgram(size_t byteSize) {
    std::vector<uint8_t> bytes(byteSize, 0);
    for (size_t k = 0; k * 4 + 4 <= byteSize; ++k)
        putFloat(bytes, k * 4, 0.01f * static_cast<float>(k + 1));
    return bytes;
}

// The same expression as in numberedProgram, so the float is the one stored in slot k: q(9) is
// 0.10.
float q(int k) { return 0.01f * static_cast<float>(k + 1); }

std::vector<float> allParameters(PluginUnderTest& plugin) {
    std::vector<float> v;
    for (int i = 0; i < 19; ++i)
        v.push_back(plugin.instance->getParameter(i));
    return v;
}

std::vector<uint8_t> chunk(PluginUnderTest& plugin, bool isPreset) {
    void* data = nullptr;
    intptr_t size = plugin.dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Copied at once, because the memory belongs to the plug-in and the next effGetChunk may
    // change it.
    return std::vector<uint8_t>(bytes, bytes + size);
}

// The vector is taken by value: the plug-in gets a writable copy that dies on return, so it has to
// have taken over what it needs by then. The result is 1 for a chunk accepted and 0 for one
// refused.
intptr_t setChunk(PluginUnderTest& plugin, std::vector<uint8_t> bytes, bool isPreset) {
    return plugin.dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<intptr_t>(bytes.size()), bytes.data());
}

TEST(PluginChunks, ProgramChunkRoundTripRestoresValuesAndName) {
    PluginUnderTest plugin;
    std::vector<uint8_t> fresh = chunk(plugin, true);
    // 20 floats in 80 bytes, then 28 bytes for the name.
    ASSERT_EQ(fresh.size(), 108u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&fresh[80]), "Default");
    float reserved = 0.0f;
    std::memcpy(&reserved, &fresh[76], 4);
    EXPECT_EQ(reserved, 1.0f) << "value 19 of a new program";

    // The values run from 0 to 0.54 and differ from one another, so two swapped slots would show.
    for (int i = 0; i < 19; ++i)
        plugin.instance->setParameter(i, 0.03f * static_cast<float>(i));
    plugin.dispatch(effSetProgramName, 0, 0, const_cast<char*>("Saved"));
    std::vector<uint8_t> saved = chunk(plugin, true);
    std::vector<float> savedValues = allParameters(plugin);

    // A second instance has not seen the changes above, so matching values have to come from the
    // chunk.
    PluginUnderTest other;
    EXPECT_EQ(setChunk(other, saved, true), 1);
    EXPECT_EQ(allParameters(other), savedValues);
    EXPECT_EQ(other.text(effGetProgramName), "Saved");
    EXPECT_EQ(chunk(other, true), saved);
}

TEST(PluginChunks, BankChunkIsTheReservedWordThenTheProgram) {
    PluginUnderTest plugin;
    plugin.instance->setParameter(3, 0.125f);
    std::vector<uint8_t> program = chunk(plugin, true);
    std::vector<uint8_t> bank = chunk(plugin, false);
    ASSERT_EQ(bank.size(), 112u);
    EXPECT_EQ(std::vector<uint8_t>(bank.begin() + 4, bank.end()), program);
    int32_t reservedWord = 1;
    std::memcpy(&reservedWord, bank.data(), 4);
    EXPECT_EQ(reservedWord, 0);

    // A bank carries its first word unchanged.
    std::vector<uint8_t> loaded = bank;
    int32_t word = 0x12345678;
    std::memcpy(loaded.data(), &word, 4);
    // Skips the word, then one float: byte 8 is parameter 1 of the program inside.
    putFloat(loaded, 4 + 4 * 1, 0.375f);
    PluginUnderTest other;
    EXPECT_EQ(setChunk(other, loaded, false), 1);
    EXPECT_EQ(chunk(other, false), loaded);
    EXPECT_EQ(other.instance->getParameter(1), 0.375f);
}

// The host copies a chunk after getChunk returns, while automation, MIDI and
// audio go on: what it copies is the state at the call, and it stays so until
// the next call.
TEST(PluginChunks, AChunkHoldsTheStateAtTheCallUntilTheNextCall) {
    for (bool isPreset : {true, false}) {
        SCOPED_TRACE(isPreset ? "program chunk" : "bank chunk");
        PluginUnderTest plugin;
        plugin.instance->setParameter(0, 0.25f);
        void* data = nullptr;
        const intptr_t size = plugin.dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        const std::vector<uint8_t> atTheCall(bytes, bytes + size);

        plugin.instance->setParameter(0, 0.75f);
        plugin.sendMidi({{0x90, 72, 100}}); // in constant mode a note stores Key Const
        plugin.process(1024);
        plugin.dispatch(effSetProgramName, 0, 0, const_cast<char*>("Later"));
        // Reads the plug-in's memory again through the pointer from the first call, so a plug-in
        // that returned its live state would fail here.
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), atTheCall);

        const std::vector<uint8_t> next = chunk(plugin, isPreset);
        // In a bank the program starts behind the 4-byte word, so its slot 9 is at 4 + 36 = 40.
        const size_t program = isPreset ? 0 : 4;
        float wheel = 0.0f, keyConst = 0.0f;
        std::memcpy(&wheel, &next[program], 4);
        std::memcpy(&keyConst, &next[program + 4 * 9], 4);
        EXPECT_EQ(wheel, 0.75f);
        EXPECT_EQ(keyConst, 36.0f / 128.0f);
        EXPECT_STREQ(reinterpret_cast<const char*>(&next[program + 80]), "Later");
    }
}

TEST(PluginChunks, ChunkLoadAsksForADisplayRefresh) {
    PluginUnderTest plugin;
    std::vector<uint8_t> program = chunk(plugin, true);
    plugin.host.clear();
    EXPECT_EQ(setChunk(plugin, program, true), 1);
    EXPECT_EQ(plugin.host.count(audioMasterUpdateDisplay), 1);
}

// Expected parameter values after loading numberedProgram(size) as an older
// layout; P[k] as a function of the old slots Q[k].
struct OldLayoutCase {
    size_t programSize;
    float expected[19];
};

// The factors are 1/7, 1/49 and 1/128. In all four layouts parameters 13, 14 and 15 repeat slots
// 2, 3 and 4, parameter 17 repeats slot 7 and parameter 18 becomes 1, whatever the old slots there
// held. The 104-byte layout supplies slots 12 and 16; the others get 0.5 and 0. The 1096-byte
// layout also ignores slots 10 and 11 and gives 0 and 1.
const OldLayoutCase kOldLayouts[] = {
    {104, {q(0), q(1), q(2), q(3), q(4), q(5), q(6), q(7), q(8), q(9), q(10), q(11), q(12), q(2), q(3), q(4),
           q(16), q(7), 1.0f}},
    {80, {q(0), q(1), q(2), q(3), q(4), q(5), q(6), q(7), q(8), q(9), q(10), q(11), 0.5f, q(2), q(3), q(4), 0.0f,
          q(7), 1.0f}},
    {1100, {q(0), q(1), q(2), q(3), q(4), q(5), q(6) * 0.14285715f, q(7), q(8) * 0.020408163f,
            (q(9) + 24.0f) * 0.0078125f, q(10), q(11), 0.5f, q(2), q(3), q(4), 0.0f, q(7), 1.0f}},
    {1096, {q(0), q(1), q(2), q(3), q(4), q(5), q(6) * 0.14285715f, q(7), q(8) * 0.020408163f,
            (q(9) + 24.0f) * 0.0078125f, 0.0f, 1.0f, 0.5f, q(2), q(3), q(4), 0.0f, q(7), 1.0f}},
};

TEST(PluginChunks, OlderProgramLayoutsAreConvertedAsProgramsAndInsideBanks) {
    for (const OldLayoutCase& c : kOldLayouts) {
        for (bool isPreset : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.programSize << "-byte program, " << (isPreset ? "program" : "bank"));
            PluginUnderTest plugin;
            plugin.dispatch(effSetProgramName, 0, 0, const_cast<char*>("Kept"));
            std::vector<uint8_t> bytes = numberedProgram(c.programSize);
            // With the word in front a bank is 4 bytes longer, 1104 for a 1100-byte program, so
            // the plug-in needs both size and kind to tell the layouts apart.
            if (!isPreset)
                bytes.insert(bytes.begin(), {0xAA, 0xBB, 0xCC, 0xDD});
            EXPECT_EQ(setChunk(plugin, bytes, isPreset), 1);
            for (int i = 0; i < 19; ++i)
                EXPECT_FLOAT_EQ(plugin.instance->getParameter(i), c.expected[i]) << "parameter " << i;
            std::vector<uint8_t> program = chunk(plugin, true);
            float reserved = 0.0f;
            std::memcpy(&reserved, &program[76], 4);
            // A 104-byte program holds 0.20 in slot 19, so the 1 cannot have been copied from it.
            EXPECT_EQ(reserved, 1.0f) << "value 19 after a conversion";
            EXPECT_EQ(plugin.text(effGetProgramName), "Kept") << "a conversion keeps the name";
            int32_t word = 0;
            std::memcpy(&word, chunk(plugin, false).data(), 4);
            EXPECT_EQ(word, 0) << "the reserved word is not taken from an older bank";
        }
    }
}

TEST(PluginChunks, ConversionExamples) {
    {
        SCOPED_TRACE("1100 bytes: Range step 5, key 24, semitone 0");
        PluginUnderTest plugin;
        std::vector<uint8_t> bytes = floatImage(1100, 0.0f);
        putFloat(bytes, 4 * 6, 5.0f);
        putFloat(bytes, 4 * 8, 24.0f);
        putFloat(bytes, 4 * 9, 0.0f);
        ASSERT_EQ(setChunk(plugin, bytes, true), 1);
        EXPECT_EQ(plugin.instance->getParameter(6), 5.0f * 0.14285715f);
        EXPECT_EQ(plugin.instance->getParameter(8), 24.0f * 0.020408163f);
        EXPECT_EQ(plugin.instance->getParameter(9), 0.1875f);
    }
    {
        SCOPED_TRACE("1096 bytes: Preserve formants off and Constant on, whatever bytes 40..47 hold");
        PluginUnderTest plugin;
        // A fill of 0.7 is neither 0 nor 1, so both expected values have to come from the
        // conversion.
        std::vector<uint8_t> bytes = floatImage(1096, 0.7f);
        ASSERT_EQ(setChunk(plugin, bytes, true), 1);
        EXPECT_EQ(plugin.instance->getParameter(10), 0.0f);
        EXPECT_EQ(plugin.instance->getParameter(11), 1.0f);
    }
    {
        SCOPED_TRACE("80 bytes: formant wheel centred, Lock off");
        PluginUnderTest plugin;
        std::vector<uint8_t> bytes = floatImage(80, 0.9f);
        ASSERT_EQ(setChunk(plugin, bytes, true), 1);
        EXPECT_EQ(plugin.instance->getParameter(12), 0.5f);
        EXPECT_EQ(plugin.instance->getParameter(16), 0.0f);
    }
    {
        SCOPED_TRACE("108 bytes as a bank: an older 104-byte program behind the word");
        PluginUnderTest plugin;
        // 108 is also the size of a current program; with the bank flag it is read as 4 + 104
        // bytes.
        std::vector<uint8_t> bytes = numberedProgram(108);
        ASSERT_EQ(setChunk(plugin, bytes, false), 1);
        // Slot k of the 104-byte program is slot k + 1 of the 108 bytes.
        EXPECT_FLOAT_EQ(plugin.instance->getParameter(0), q(1));
        EXPECT_FLOAT_EQ(plugin.instance->getParameter(13), q(3));
        EXPECT_FLOAT_EQ(plugin.instance->getParameter(16), q(17));
        EXPECT_EQ(plugin.instance->getParameter(18), 1.0f);
    }
}

TEST(PluginChunks, UnlistedSizesAreRefusedAndChangeNothing) {
    struct Case {
        // Some sizes are right for the other kind: 112, 84 and 1104 are banks sent as programs,
        // 104, 80 and 1096 programs sent as banks. 107, 109, 111 and 113 lie one byte beside a
        // valid size.
        size_t size;
        bool isPreset;
    } cases[] = {{200, true}, {200, false}, {112, true}, {84, true},  {1104, true}, {0, true},
                 {0, false},  {4, false},  {107, true}, {109, true}, {111, false}, {113, false},
                 {104, false}, {80, false}, {1096, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, " << (c.isPreset ? "program" : "bank"));
        PluginUnderTest plugin;
        plugin.instance->setParameter(2, 0.3f);
        std::vector<uint8_t> before = chunk(plugin, false);
        plugin.host.clear();
        std::vector<uint8_t> bytes = floatImage(c.size, 0.9f);
        if (bytes.empty())
            bytes.push_back(0); // a valid pointer with a size of 0
        // Calls dispatch itself, since setChunk would send the vector's size, which is 1 in the
        // case of size 0.
        EXPECT_EQ(plugin.dispatch(effSetChunk, c.isPreset ? 1 : 0, static_cast<intptr_t>(c.size), bytes.data()), 0);
        EXPECT_EQ(chunk(plugin, false), before);
        EXPECT_EQ(plugin.host.count(audioMasterUpdateDisplay), 0);
    }
}

TEST(PluginChunks, NegativeAndHugeSizesAreRefused) {
    PluginUnderTest plugin;
    std::vector<uint8_t> before = chunk(plugin, false);
    // Just 16 bytes stand behind the sizes below, so the plug-in has to refuse before it reads
    // 108.
    uint8_t bytes[16] = {};
    // -108 would become a valid size if the sign were dropped.
    for (intptr_t size : {intptr_t{-1}, intptr_t{-108}, static_cast<intptr_t>(INT32_MIN)})
        EXPECT_EQ(plugin.dispatch(effSetChunk, 1, size, bytes), 0) << size;
    // Without the test for 8 bytes, a 32-bit intptr_t would cut 2^32 + 108 down to 108, a valid
    // size that would have the plug-in read past the 16 bytes.
    if (sizeof(intptr_t) == 8) { // a size that only a 64-bit value can carry, 108 in its low half
        EXPECT_EQ(plugin.dispatch(effSetChunk, 1, static_cast<intptr_t>((int64_t{1} << 32) + 108), bytes), 0);
    }
    EXPECT_EQ(chunk(plugin, false), before);
}

} // namespace
