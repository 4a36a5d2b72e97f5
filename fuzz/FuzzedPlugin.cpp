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
            x = std::sin(6.2831853f * static_cast<float>(t % static_cast<size_t>(p)) / static_cast<float>(p));
            break;
        case 3:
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
}

FuzzedPlugin::~FuzzedPlugin() = default;

void FuzzedPlugin::resumeAt(float sampleRate) {
    dispatch(effMainsChanged, 0, 0);
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effMainsChanged, 0, 1);
}

void FuzzedPlugin::processBlock(FuzzInput& in) {
    const uint8_t shape = in.byte();
    int32_t frames = static_cast<int32_t>(in.u16() % 1025);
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
    return std::vector<uint8_t>(bytes, bytes + size);
}

void FuzzedPlugin::expectChunk(const std::vector<uint8_t>& loaded, bool isPreset) {
    const std::vector<uint8_t> now = chunk(isPreset);
    if (now.size() != loaded.size())
        fuzzFailure("getChunk size differs from the loaded chunk", static_cast<double>(now.size()));
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] != loaded[i])
            fuzzFailure("getChunk byte differs from the loaded chunk at offset", static_cast<double>(i));
}

intptr_t FuzzedPlugin::loadChunk(const std::vector<uint8_t>& bytes, int32_t byteSize, bool isPreset) {
    // An exactly sized copy: reading past what the host gave is reported.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    if (!bytes.empty())
        std::memcpy(copy.get(), bytes.data(), bytes.size());
    const intptr_t accepted = dispatch(effSetChunk, isPreset ? 1 : 0, byteSize, bytes.empty() ? nullptr : copy.get());
    const bool currentLayout = isPreset ? byteSize == 108 : byteSize == 112;
    if (accepted != 0 && currentLayout)
        expectChunk(bytes, isPreset);
    return accepted;
}
