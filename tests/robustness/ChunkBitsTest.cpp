// A host's saved chunk must come back exactly as it was saved, whatever bit
// patterns it holds: the plug-in takes values as they come. The fuzz targets
// check this on Linux; here the awkward patterns run on every target,
// including the 32-bit build, whose calling convention returns floats on the
// x87 stack, where loading a signalling NaN quietens it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "plugin/EffectVST.h"

namespace {

intptr_t VSTCALLBACK plainHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

std::vector<uint8_t> chunkOf(AEffect* effect, bool isPreset) {
    void* data = nullptr;
    const intptr_t size = effect->dispatcher(effect, effGetChunk, isPreset ? 1 : 0, 0, &data, 0.0f);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

struct BitPattern {
    const char* what;
    uint32_t bits;
};

const BitPattern kPatterns[] = {
    {"signalling NaN", 0x7F800001u}, {"negative signalling NaN", 0xFFA00000u},
    {"quiet NaN with payload", 0x7FC12345u}, {"all ones", 0xFFFFFFFFu},
    {"smallest denormal", 0x00000001u}, {"largest denormal", 0x007FFFFFu},
    {"negative zero", 0x80000000u}, {"infinity", 0x7F800000u},
    {"negative infinity", 0xFF800000u}, {"largest float", 0x7F7FFFFFu},
};

TEST(ChunkBits, AwkwardValuesReadBackByteForByte) {
    for (bool isPreset : {true, false}) {
        for (const BitPattern& pattern : kPatterns) {
            auto owner = std::make_unique<EffectVST>(&plainHost);
            AEffect* effect = owner->getAeffect();
            std::vector<uint8_t> chunk = chunkOf(effect, isPreset);
            ASSERT_EQ(chunk.size(), isPreset ? 108u : 112u);
            const size_t values = isPreset ? 0 : 4;
            for (int i = 0; i < 20; ++i)
                std::memcpy(&chunk[values + 4 * static_cast<size_t>(i)], &pattern.bits, 4);
            ASSERT_EQ(effect->dispatcher(effect, effSetChunk, isPreset ? 1 : 0, static_cast<intptr_t>(chunk.size()),
                                         chunk.data(), 0.0f),
                      1);
            float in[64] = {}, out[2][64] = {};
            float* inputs[2] = {in, in};
            float* outputs[2] = {out[0], out[1]};
            effect->processReplacing(effect, inputs, outputs, 64);
            EXPECT_EQ(chunkOf(effect, isPreset), chunk)
                << pattern.what << (isPreset ? " in a program chunk" : " in a bank chunk");
        }
    }
}

} // namespace
