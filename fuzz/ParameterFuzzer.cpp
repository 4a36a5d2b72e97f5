// Streams of setParameter calls with arbitrary indices and values (NaN,
// infinities, denormals, huge values, raw bit patterns), interleaved with
// processing, program changes, program names, block sizes and sample-rate
// changes. Checks, besides the output bound: after every step getParameter
// returns the bits last set for each of 0..18 (whatever came between) and
// 0.0 for every other index, and the program chunk holds the same values;
// every display and label fits 8 characters; the program name always reads
// back as at most 27 characters.
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzedPlugin.h"

namespace {

uint32_t bitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

void setAndReadBack(FuzzedPlugin& plugin, FuzzInput& in) {
    const int32_t index = in.index(21);
    const float value = in.anyFloat();
    plugin.setParameter(index, value);
    const float back = plugin.getParameter(index);
    const bool stored = index >= 0 && index <= 18;
    if (stored && bitsOf(back) != bitsOf(value))
        fuzzFailure("getParameter does not return the stored value for index", index);
    if (!stored && bitsOf(back) != 0)
        fuzzFailure("getParameter is not 0.0 for index", index);
    plugin.expectTextsFit(index);
}

void renameProgram(FuzzedPlugin& plugin, FuzzInput& in) {
    char name[64] = {};
    in.copy(reinterpret_cast<uint8_t*>(name), in.byte() % 63);
    plugin.dispatch(effSetProgramName, 0, 0, name);
    char back[256];
    std::memset(back, 'x', sizeof back);
    plugin.dispatch(effGetProgramName, 0, 0, back);
    if (std::memchr(back, '\0', 28) == nullptr)
        fuzzFailure("program name longer than 27 characters");
    std::memset(back, 'x', sizeof back);
    const int32_t index = in.index(2);
    const intptr_t answer = plugin.dispatch(effGetProgramNameIndexed, index, 0, back);
    if (answer != 0 && std::memchr(back, '\0', 28) == nullptr)
        fuzzFailure("indexed program name longer than 27 characters");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    FuzzedPlugin& plugin = FuzzedPlugin::forInput(data, size);
    for (int op = 0; op < 256 && !in.empty(); ++op) {
        int action = in.byte() % 12;
        if ((action == 8 || action == 9) && !plugin.mayRebuild())
            action = 4; // program selection and a new rate rebuild the bank
        switch (action) {
        case 0:
        case 1:
        case 2:
        case 3:
            setAndReadBack(plugin, in);
            break;
        case 4: {
            const int32_t index = in.index(21);
            const float back = plugin.getParameter(index);
            if ((index < 0 || index > 18) && bitsOf(back) != 0)
                fuzzFailure("getParameter is not 0.0 for index", index);
            break;
        }
        case 5:
        case 6:
        case 7:
            plugin.processBlock(in);
            break;
        case 8:
            plugin.dispatch(effSetProgram, 0, in.index(2));
            if (plugin.dispatch(effGetProgram) != 0)
                fuzzFailure("the current program is not 0");
            break;
        case 9:
            plugin.resumeAt(in.anyFloat());
            break;
        case 10:
            plugin.dispatch(effSetBlockSize, 0, in.i32());
            break;
        default:
            renameProgram(plugin, in);
            break;
        }
        plugin.expectStoredValues();
    }
    plugin.expectStoredValues();
    return 0;
}
