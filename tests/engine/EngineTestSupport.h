#pragma once
// Small helpers shared by the engine tests: blocks of given sizes through the
// real engine, and readable comparisons of floats by their bits.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/AudioEngine.h"
#include "shifter/ShifterBank.h"

namespace engineTest {

// Prepared and with both wheels parked, as the effect leaves it after selecting
// its program.
inline std::unique_ptr<AudioEngine> preparedEngine(float sampleRate = 44100.0f) {
    auto engine = std::make_unique<AudioEngine>();
    engine->prepare(0, sampleRate);
    engine->parkWheels();
    return engine;
}

// A block of zero frames: applies pending parameter changes and reapplyAll only.
inline void applyPending(AudioEngine& engine) {
    float silence[1] = {0.0f};
    const float* in[2] = {silence, silence};
    float* out[2] = {silence, silence};
    engine.processBlock(in, out, 2, 2, 0);
}

// Runs `frames` frames of the given input channels; returns the output channels.
inline std::vector<std::vector<float>> runBlock(AudioEngine& engine, const std::vector<std::vector<float>>& input,
                                                int outputCount, float canary = 12345.0f) {
    const int frames = input.empty() ? 0 : static_cast<int>(input[0].size());
    std::vector<std::vector<float>> output(2, std::vector<float>(static_cast<size_t>(frames), canary));
    const float* in[2] = {nullptr, nullptr};
    for (size_t ch = 0; ch < input.size() && ch < 2; ++ch)
        in[ch] = input[ch].data();
    float* out[2] = {output[0].data(), output[1].data()};
    engine.processBlock(in, out, static_cast<int>(input.size()), outputCount, frames);
    return output;
}

inline uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

inline float floatAfter(float v, int ulps) {
    uint32_t b = bitsOf(v);
    b = static_cast<uint32_t>(static_cast<int64_t>(b) + ulps);
    float r;
    std::memcpy(&r, &b, 4);
    return r;
}

} // namespace engineTest
