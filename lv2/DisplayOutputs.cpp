/*
 * Copies what the engine publishes into the host's output buffers after a run. connect stores the
 * buffer addresses, and write fills those that are set and skips null ones. The input peak also
 * depends on state kept between calls: the previous window's peak and the frames counted in the
 * current window.
 */
#include "lv2/DisplayOutputs.h"

#include <algorithm>
#include <cmath>

#include "engine/ParameterIndex.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// A value no host or UI can choke on: NaN and infinities become 0.
float finite(float value) { return std::isfinite(value) ? value : 0.0f; }

} // namespace

void DisplayOutputs::connect(uint32_t port, float* data) {
    if (port >= lv2Port::firstDisplay && port < lv2Port::count) ports[port - lv2Port::firstDisplay] = data;
}

void DisplayOutputs::write(AudioEngine& engine, uint32_t frames, float sampleRate) {
    auto put = [this](uint32_t port, float value) {
        if (float* out = ports[port - lv2Port::firstDisplay]) *out = value;
    };
    put(lv2Port::pitchPosition, finite(engine.pitchPosition.load(relaxed)));
    put(lv2Port::formantPosition, finite(engine.formantPosition.load(relaxed)));
    put(lv2Port::pitchTarget, finite(engine.pitchTarget.load(relaxed)));
    put(lv2Port::formantTarget, finite(engine.formantTarget.load(relaxed)));
    put(lv2Port::rangeSemitones, finite(engine.rangeSemitones.load(relaxed)));
    put(lv2Port::snapPitch, engine.snapPitch.load(relaxed) != 0 ? 1.0f : 0.0f);
    put(lv2Port::snapFormant, engine.snapFormant.load(relaxed) != 0 ? 1.0f : 0.0f);

    for (int part = 0; part < kHeldKeysPorts; ++part) {
        uint32_t bits = 0;
        for (int k = 0; k < kKeysPerHeldKeysPort; ++k) {
            const int key = part * kKeysPerHeldKeysPort + k;
            if (key < kKeyCount && engine.keyHeld[key].load(relaxed) != 0) bits |= uint32_t(1) << k;
        }
        // A port carries at most 17 key bits, and a float holds whole numbers up to 2^24 exactly,
        // so no key is lost.
        put(lv2Port::heldKeysFirst + uint32_t(part), static_cast<float>(bits));
    }

    put(lv2Port::pitchWheelNow, finite(engine.readParameter(parameterIndex::pitchWheel)));
    put(lv2Port::keyConstantNow, finite(engine.readParameter(parameterIndex::keyConstant)));

    const float windowPeak = finite(engine.inputPeak.load(relaxed));
    put(lv2Port::inputPeak, std::max(windowPeak, previousWindowPeak));
    windowFrames += frames;
    // At 48000 Hz a window is about 1920 frames: with runs of 512 it closes after the fourth, at
    // 2048, and about 128 carry over. The minimum of 1 keeps fmod from dividing by zero.
    const double windowLength = std::max(1.0, double(sampleRate) * kPeakWindowSeconds);
    if (windowFrames >= windowLength) {
        // Only the audio thread raises the peak, and it is this thread.
        previousWindowPeak = windowPeak;
        engine.inputPeak.store(0.0f, relaxed);
        windowFrames = std::fmod(windowFrames, windowLength);
    }
}
