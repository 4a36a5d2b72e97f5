// Any dispatcher opcode with any index and option float, as a host may send
// them in any order: opcodes that take an integer get any integer; the
// pointer always leads to a zeroed 4096-byte buffer (holding a terminated
// text from the input for the opcodes that read one), which is what a host
// passes for strings, pins, rectangles and records. Interleaved with
// setParameter and processing. Left out: effClose (ends the instance),
// effEditOpen (needs a real parent window), and effSetChunk and
// effProcessEvents, which have targets of their own. Checks, besides the
// output bound: no opcode changes a stored value (program selection writes
// the same values back), and every parameter's display and label fit 8
// characters.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/FuzzedPlugin.h"

namespace {

constexpr size_t kBufferSize = 4096;

bool takesInteger(int32_t opcode) {
    switch (opcode) {
    case effSetProgram:
    case effSetBlockSize:
    case effMainsChanged:
    case effConnectInput:
    case effConnectOutput:
    case effGetProgramNameIndexed:
    case effSetBlockSizeAndSampleRate:
    case effSetBypass:
    case effSetEditKnobMode:
    case effSetTotalSampleToProcess:
    case effSetPanLaw:
    case effSetProcessPrecision:
        return true;
    default:
        return false;
    }
}

bool readsText(int32_t opcode) {
    return opcode == effCanDo || opcode == effSetProgramName || opcode == effString2Parameter;
}

bool leftOut(int32_t opcode) {
    return opcode == effClose || opcode == effEditOpen || opcode == effSetChunk || opcode == effProcessEvents;
}

bool rebuilds(int32_t opcode) {
    return opcode == effSetProgram || opcode == effMainsChanged || opcode == effSetBlockSizeAndSampleRate;
}

void dispatchOne(FuzzedPlugin& plugin, FuzzInput& in, uint8_t* buffer) {
    int32_t opcode = static_cast<int32_t>(in.byte() % 80);
    if (leftOut(opcode) || (rebuilds(opcode) && !plugin.mayRebuild()))
        opcode = effGetVstVersion;
    const int32_t index = in.index(24);
    intptr_t value = in.byte() % 2;
    if (takesInteger(opcode))
        value = in.byte() < 32 ? static_cast<intptr_t>(in.i32()) : static_cast<intptr_t>(in.byte() % 4);
    if (opcode == effSetSpeakerArrangement || opcode == effGetSpeakerArrangement)
        value = reinterpret_cast<intptr_t>(buffer + kBufferSize / 2); // a pointer, as these take it
    const float opt = in.anyFloat();
    std::memset(buffer, 0, kBufferSize);
    if (readsText(opcode))
        in.copy(buffer, in.byte() % 64); // the zeros behind it terminate the text
    plugin.dispatch(opcode, index, value, buffer, opt);
    if (opcode == effGetParamDisplay || opcode == effGetParamLabel)
        plugin.expectTextsFit(index);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    FuzzedPlugin& plugin = FuzzedPlugin::forInput(data, size);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBufferSize]);
    for (int op = 0; op < 128 && !in.empty(); ++op) {
        switch (in.byte() % 8) {
        case 0:
            plugin.setParameter(in.index(21), in.anyFloat());
            break;
        case 1:
        case 2:
            plugin.processBlock(in);
            break;
        default:
            dispatchOne(plugin, in, buffer.get());
            break;
        }
    }
    plugin.expectStoredValues();
    return 0;
}
