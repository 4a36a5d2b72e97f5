// effSetChunk with arbitrary bytes and sizes, as a program (isPreset 1) or a
// bank (isPreset 0), each followed by a few processed blocks. Checks, besides
// the output bound: the plug-in accepts exactly the listed sizes; a refused
// chunk changes nothing; an accepted current-layout chunk reads back byte for
// byte; processing never changes the stored chunk; after arbitrary
// automation (parameter moves between blocks) the plug-in's own chunk, as a
// program or as a bank, loads back into exactly itself.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzedPlugin.h"

namespace {

// Sizes worth hitting exactly, with their neighbours.
constexpr int32_t kSizes[] = {108, 112, 104, 80, 1100, 1096, 84, 1104, 0, 1, 4, 79, 81, 103, 107, 109,
                              111, 113, 1095, 1097, 1099, 1101, 1103, 1105, 200, 4096};
constexpr int kSizeCount = sizeof kSizes / sizeof kSizes[0];

bool accepted(int32_t size, bool isPreset) {
    if (isPreset)
        return size == 108 || size == 104 || size == 80 || size == 1100 || size == 1096;
    return size == 112 || size == 108 || size == 84 || size == 1104 || size == 1100;
}

void loadOneChunk(FuzzedPlugin& plugin, FuzzInput& in) {
    const uint8_t mode = in.byte();
    const bool isPreset = (mode & 1) != 0;
    const int choice = (mode >> 1) % (kSizeCount + 2);
    int32_t byteSize;
    if (choice < kSizeCount)
        byteSize = kSizes[choice];
    else if (choice == kSizeCount)
        byteSize = static_cast<int32_t>(in.remaining() < 2048 ? in.remaining() : 2048);
    else
        byteSize = static_cast<int32_t>(in.u32() | 0x80000000u); // negative, as a broken host may pass

    // Start from the plug-in's own image so that partly fuzzed chunks still
    // hold plausible values, then overwrite with the input.
    std::vector<uint8_t> bytes = plugin.chunk(false);
    bytes.resize(byteSize > 0 ? static_cast<size_t>(byteSize) : 0, 0);
    const size_t skip = in.byte() % 16 == 0 ? 0 : 4 * (in.byte() % 28u);
    if (skip < bytes.size())
        in.copy(bytes.data() + skip, bytes.size() - skip);

    if (accepted(byteSize, isPreset) && !plugin.mayRebuild())
        return; // an accepted chunk rebuilds the bank: only some inputs may
    const std::vector<uint8_t> before = plugin.chunk(false);
    const intptr_t answer = plugin.loadChunk(bytes, byteSize, isPreset);
    if ((answer != 0) != accepted(byteSize, isPreset))
        fuzzFailure("setChunk answered against its list of sizes for byte size", byteSize);
    if (answer == 0)
        plugin.expectChunk(before, false);
}

// A host's automation, then its save and reload of the state.
void automateAndReload(FuzzedPlugin& plugin, FuzzInput& in) {
    const int moves = in.byte() % 8;
    for (int m = 0; m < moves; ++m) {
        plugin.setParameter(in.index(21), in.anyFloat());
        if (in.byte() & 1)
            plugin.processBlock(in);
    }
    plugin.expectStoredValues();
    const bool isPreset = (in.byte() & 1) != 0;
    if (!plugin.mayRebuild())
        return;
    const std::vector<uint8_t> saved = plugin.chunk(isPreset);
    if (plugin.loadChunk(saved, static_cast<int32_t>(saved.size()), isPreset) == 0)
        fuzzFailure("the plug-in refused its own chunk of size", static_cast<double>(saved.size()));
    plugin.expectStoredValues();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    FuzzedPlugin& plugin = FuzzedPlugin::forInput(data, size);
    for (int round = 0; round < 3 && !in.empty(); ++round) {
        loadOneChunk(plugin, in);
        const std::vector<uint8_t> loaded = plugin.chunk(false);
        const int blocks = 1 + in.byte() % 4;
        for (int b = 0; b < blocks; ++b)
            plugin.processBlock(in);
        plugin.expectChunk(loaded, false);
        if (!in.empty())
            automateAndReload(plugin, in);
    }
    return 0;
}
