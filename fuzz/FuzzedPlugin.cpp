/*
 * Loads the plug-in once per process, drives one instance at a time the way a host does and aborts
 * as soon as an invariant breaks. forInput comes first for each input: it makes or resets the
 * instance and sets its rebuild allowance. After that, setParameter and accepted chunks keep
 * model, a copy of the 19 stored values, in step, and expectStoredValues compares the plug-in with
 * it bit by bit. processBlock fills its outputs with NaN beforehand, so checkOutput catches
 * samples left unwritten.
 */
#include "fuzz/FuzzedPlugin.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

double worstOutput = 0.0;

void reportWorstOutput() { std::fprintf(stderr, "fuzz: largest |output| seen: %.6g\n", worstOutput); }

PluginLibrary& module() {
    // The lambda runs on the first call alone, so the library is opened and the exit report
    // registered once. Nothing can be tested without the library, hence the abort.
    static std::unique_ptr<PluginLibrary> library = [] {
        std::string error;
        auto opened = PluginLibrary::open(SONDREL_PLUGIN_FILE, error);
        if (!opened) {
            std::fprintf(stderr, "fuzz: %s\n", error.c_str());
            std::abort();
        }
        std::atexit(reportWorstOutput);
        return opened;
    }();
    return *library;
}

intptr_t plainHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// A signal within -1..1: silence, a full-scale square or sine, noise or clicks.
void fillSignal(std::vector<float>& buffer, uint8_t kind, uint8_t period, uint32_t& noise) {
    // Gives 2 to 201, so p is never a zero divisor: a period byte of 199 gives 201, and 200 gives
    // 2 again.
    const int p = 2 + period % 200;
    for (size_t t = 0; t < buffer.size(); ++t) {
        float x = 0.0f;
        switch (kind % 5) {
        case 0:
            break;
        case 1:
            x = (t / static_cast<size_t>(p)) % 2 ? 1.0f : -1.0f;
            break;
        case 2:
            // Reducing t first keeps the angle below one turn, so float precision does not fall
            // off late in a long block.
            x = std::sin(6.2831853f * static_cast<float>(t % static_cast<size_t>(p)) / static_cast<float>(p));
            break;
        case 3:
            // Unsigned wrap-around is the modulus of this generator; noise is a reference, so the
            // next call carries on the sequence.
            noise = noise * 1664525u + 1013904223u;
            x = static_cast<float>(static_cast<int32_t>(noise)) / 2147483648.0f;
            break;
        default:
            x = t % static_cast<size_t>(p) == 0 ? 1.0f : 0.0f;
            break;
        }
        buffer[t] = x;
    }
}

void checkOutput(const std::vector<float>& buffer) {
    for (float y : buffer) {
        // Tested before the bound because a NaN compares false with kOutputBound and would pass
        // there.
        if (!std::isfinite(y))
            fuzzFailure("output sample not written or not finite", y);
        const double level = std::fabs(static_cast<double>(y));
        if (level > worstOutput)
            worstOutput = level;
        if (level > kOutputBound)
            fuzzFailure("output sample beyond the bound", y);
    }
}

} // namespace

[[noreturn]] void fuzzFailure(const char* what, double value) {
    std::fprintf(stderr, "fuzz: invariant broken: %s (%.9g)\n", what, value);
    std::abort();
}

FuzzedPlugin::FuzzedPlugin() {
    std::string error;
    instance = module().instantiate(plainHost, error);
    if (!instance) {
        std::fprintf(stderr, "fuzz: %s\n", error.c_str());
        std::abort();
    }
    for (int32_t i = 0; i < 19; ++i) {
        model[i] = getParameter(i);
        modelKnown[i] = true;
    }
}

FuzzedPlugin::~FuzzedPlugin() = default;

FuzzedPlugin& FuzzedPlugin::forInput(const uint8_t* data, size_t size) {
    static const bool fresh = [] {
        const char* value = std::getenv("SONDREL_FUZZ_FRESH");
        return value != nullptr && value[0] == '1';
    }();
    module(); // loaded before the instance is made, so unloaded only after it is closed
    static std::unique_ptr<FuzzedPlugin> plugin;
    if (!plugin || fresh) {
        const bool first = !plugin;
        plugin.reset(); // the old instance goes first, as a host closes before it opens
        plugin = std::make_unique<FuzzedPlugin>();
        // Closed at exit before the module's own statics (made while the
        // first instance was) are destroyed, as a host closes before it quits.
        if (first)
            std::atexit([] { plugin.reset(); });
    } else {
        plugin->startInput();
    }
    // Unless fresh is set, the allowance depends on the input's bytes alone, so a replayed input
    // may rebuild just as often as before.
    uint32_t hash = 2166136261u; // FNV-1a
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    plugin->rebuildsLeft = fresh || hash % kRebuildEvery == 0 ? kRebuildsPerInput : 0;
    return *plugin;
}

// A true answer spends one rebuild, so callers ask just before the one it pays for.
bool FuzzedPlugin::mayRebuild() {
    if (rebuildsLeft <= 0)
        return false;
    --rebuildsLeft;
    return true;
}

void FuzzedPlugin::startInput() {
    // What a fresh instance starts with, reached as a host would reach it.
    static const float kDefaults[19] = {0.5f, 1.0f, 0.5f,        0.5f, 1.0f, 0.0f, 0.71428573f,
                                        1.0f, 0.48979592f, 0.1875f, 0.0f, 1.0f, 0.5f, 0.5f,
                                        0.5f, 1.0f, 0.0f,        1.0f, 1.0f};
    static char defaultName[] = "Default";
    framesLeft = kFramesPerInput;
    if (rateTouched) // back to the default rate: a rebuild when the rate differs
        resumeAt(44100.0f);
    // Has to follow resumeAt, whose own effSetSampleRate passes through dispatch and sets the flag
    // again; cleared earlier, it would make the next input resume once more for nothing.
    rateTouched = false;
    dispatch(effSetBlockSize, 0, 512);
    // Going through setParameter also rewrites model and marks each value known again, undoing
    // what an earlier input forgot.
    for (int32_t i = 0; i < 19; ++i)
        setParameter(i, kDefaults[i]);
    dispatch(effSetProgramName, 0, 0, defaultName);
}

intptr_t FuzzedPlugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (opcode == effSetSampleRate || opcode == effSetBlockSizeAndSampleRate)
        rateTouched = true;
    const intptr_t answer = instance->dispatch(opcode, index, value, ptr, opt);
    // A refused chunk leaves model alone, so expectStoredValues can catch one that changed a value
    // all the same.
    if (opcode == effSetChunk && answer != 0)
        for (int32_t i = 0; i < 19; ++i) {
            model[i] = getParameter(i);
            modelKnown[i] = true;
        }
    return answer;
}

void FuzzedPlugin::setParameter(int32_t index, float value) {
    instance->setParameter(index, value);
    // Any index reaches the plug-in, but one outside 0..18 has no slot in model. The value is kept
    // as given, so even a NaN must read back unchanged.
    if (index >= 0 && index < 19) {
        model[index] = value;
        modelKnown[index] = true;
    }
}

namespace {

// Bit patterns, unlike ==, make a NaN equal to itself and tell -0.0 from 0.0.
uint32_t bitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

} // namespace

void FuzzedPlugin::expectStoredValues() {
    const std::vector<uint8_t> program = chunk(true);
    for (int32_t i = 0; i < 20; ++i) {
        const uint32_t read = bitsOf(getParameter(i));
        if (i == 19) {
            if (read != 0)
                fuzzFailure("getParameter(19) is not 0.0");
            continue;
        }
        uint32_t held;
        std::memcpy(&held, program.data() + 4 * i, sizeof held);
        if (held != read)
            fuzzFailure("the program chunk differs from getParameter for index", i);
        // A value marked unknown, such as one that MIDI may have changed, skips this comparison
        // but has still had to match the chunk.
        if (modelKnown[i] && read != bitsOf(model[i]))
            fuzzFailure("getParameter does not return the value last set for index", i);
    }
}

void FuzzedPlugin::expectTextsFit(int32_t index) {
    for (int32_t opcode : {effGetParamDisplay, effGetParamLabel}) {
        char text[64];
        std::memset(text, '#', sizeof text);
        instance->dispatch(opcode, index, 0, text, 0.0f);
        // Eight characters and the terminator take 9 bytes, so the zero must lie in text[0] to
        // text[8]; the '#' filling then shows writes beyond them.
        if (std::memchr(text, '\0', 9) == nullptr)
            fuzzFailure("a parameter text is longer than 8 characters, index", index);
        for (size_t b = 9; b < sizeof text; ++b)
            if (text[b] != '#')
                fuzzFailure("a parameter text was written past its 9 bytes, index", index);
    }
}

void FuzzedPlugin::resumeAt(float sampleRate) {
    dispatch(effMainsChanged, 0, 0);
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effMainsChanged, 0, 1);
}

void FuzzedPlugin::processBlock(FuzzInput& in) {
    const uint8_t shape = in.byte();
    int32_t frames = static_cast<int32_t>(in.u16() % (kMaxFuzzedBlock + 1));
    // With 100 frames left and 500 asked for, the block shrinks to 500 % 17 = 7 frames. Once
    // framesLeft is spent, blocks have at most 16.
    if (frames > framesLeft)
        frames = frames % 17; // the input's frames are spent: short blocks still apply the rules
    framesLeft -= frames;
    // A high nibble of 15 turns the length into -1 to -65536; length below then becomes 0 and the
    // buffers stay empty.
    if ((shape & 0xF0) == 0xF0)
        frames = -static_cast<int32_t>(in.u16()) - 1; // a host's bad block length, with any layout
    const size_t length = frames > 0 ? static_cast<size_t>(frames) : 0;

    // Exactly sized heap buffers, so any access past the block is reported.
    std::vector<float> inL(length), inR(length);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> outL(length, nan), outR(length, nan);
    const uint8_t kind = in.byte(), period = in.byte();
    fillSignal(inL, kind, period, noise);
    fillSignal(inR, static_cast<uint8_t>(kind + (shape >> 4)), static_cast<uint8_t>(period + 3), noise);

    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    bool secondOutput = true;
    switch (shape % 8) {
    case 1:
        inputs[1] = inputs[0]; // mono input, as a host gives it
        break;
    case 2:
        inputs[1] = nullptr;
        break;
    case 3:
        outputs[1] = outputs[0]; // mono output
        // outR is not handed over here and keeps its NaNs, so checking it would report a false
        // failure.
        secondOutput = false;
        break;
    case 4:
        outputs[1] = nullptr;
        secondOutput = false;
        break;
    case 5:
        inputs[0] = nullptr; // no input at all: the plug-in writes silence
        inputs[1] = nullptr;
        break;
    default:
        break;
    }
    if (length == 0) {
        inputs[0] = inputs[1] = nullptr;
        outputs[0] = outputs[1] = nullptr;
        // Keep the arrays' first entries non-null: a host always passes its buffers.
        static float spare[2];
        inputs[0] = &spare[0];
        outputs[0] = &spare[1];
    }
    effect()->processReplacing(effect(), inputs, outputs, frames);
    if (length == 0)
        return;
    checkOutput(outL);
    if (secondOutput)
        checkOutput(outR);
}

void FuzzedPlugin::processPlain(int frames, int blockSize) {
    std::vector<float> inL(static_cast<size_t>(blockSize)), inR(static_cast<size_t>(blockSize));
    std::vector<float> outL(static_cast<size_t>(blockSize)), outR(static_cast<size_t>(blockSize));
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    // Runs whole blocks, so frames is rounded up: 1000 frames at a blockSize of 512 process 1024.
    // A blockSize of 0 would loop for ever.
    for (int done = 0; done < frames; done += blockSize) {
        fillSignal(inL, 3, 0, noise);
        fillSignal(inR, 1, 40, noise);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::fill(outL.begin(), outL.end(), nan);
        std::fill(outR.begin(), outR.end(), nan);
        effect()->processReplacing(effect(), inputs, outputs, blockSize);
        checkOutput(outL);
        checkOutput(outR);
    }
}

std::vector<uint8_t> FuzzedPlugin::chunk(bool isPreset) {
    void* data = nullptr;
    const intptr_t size = dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
    if (size <= 0 || data == nullptr)
        fuzzFailure("getChunk gave no data", static_cast<double>(size));
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The copy lets callers hold a snapshot across later calls, whatever becomes of the plug-in's
    // own buffer.
    return std::vector<uint8_t>(bytes, bytes + size);
}

void FuzzedPlugin::expectChunk(const std::vector<uint8_t>& loaded, bool isPreset) {
    const std::vector<uint8_t> now = chunk(isPreset);
    // Sizes are compared first because the loop indexes both vectors up to now.size().
    if (now.size() != loaded.size())
        fuzzFailure("getChunk size differs from the loaded chunk", static_cast<double>(now.size()));
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] != loaded[i])
            fuzzFailure("getChunk byte differs from the loaded chunk at offset", static_cast<double>(i));
}

// byteSize is passed on as given, apart from bytes.size(): ChunkFuzzer pairs a negative one with
// empty bytes, which become a null pointer.
intptr_t FuzzedPlugin::loadChunk(const std::vector<uint8_t>& bytes, int32_t byteSize, bool isPreset) {
    // An exactly sized copy: reading past what the host gave is reported.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    if (!bytes.empty())
        std::memcpy(copy.get(), bytes.data(), bytes.size());
    const intptr_t accepted = dispatch(effSetChunk, isPreset ? 1 : 0, byteSize, bytes.empty() ? nullptr : copy.get());
    // These are the sizes getChunk itself gives back; a chunk of another accepted size would fail
    // expectChunk on its length alone.
    const bool currentLayout = isPreset ? byteSize == 108 : byteSize == 112;
    if (accepted != 0 && currentLayout)
        expectChunk(bytes, isPreset);
    return accepted;
}
