/*
 * Turns port values from the host into fields of the display engine. portEvent checks a value,
 * stores it and notes whether a wheel moved; idled then uses those notes to mark still wheels as
 * settled.
 */
#include "lv2/ui/PanelDisplay.h"

#include <algorithm>
#include <cmath>

#include "engine/ParameterIndex.h"
#include "lv2/Lv2Ports.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// A wheel stands beyond its ends while a constant transposition adds to it
// (up to two octaves on a span of 2 semitones: 12 spans); nothing the engine
// publishes comes near this bound.
constexpr float kFarthestPosition = 64.0f;

// Stores a wheel position; answers whether it changed.
bool storePosition(std::atomic<float>& field, float value) {
    // NaN differs even from itself, so once stored it would count as a change at each event.
    if (std::isnan(value)) return false;
    value = std::clamp(value, -kFarthestPosition, kFarthestPosition);
    if (field.load(relaxed) == value) return false;
    field.store(value, relaxed);
    return true;
}

} // namespace

bool PanelDisplay::portEvent(uint32_t port, float value) {
    using namespace lv2Port;
    switch (port) {
    case pitchPosition:
        if (storePosition(engine.pitchPosition, value)) {
            pitchMoved = true;
            engine.pitchSettleCount.store(0.0, relaxed);
        }
        return true;
    case formantPosition:
        if (storePosition(engine.formantPosition, value)) {
            formantMoved = true;
            engine.formantSettleCount.store(0.0, relaxed);
        }
        return true;
    case pitchTarget:
        storePosition(engine.pitchTarget, value);
        return true;
    case formantTarget:
        storePosition(engine.formantTarget, value);
        return true;
    case rangeSemitones:
        // The clamp needs the table's first span to be no larger than its last.
        if (std::isfinite(value))
            engine.rangeSemitones.store(std::clamp(value, kRangeSpans[0], kRangeSpans[kRangeEntryCount - 1]), relaxed);
        return true;
    case snapPitch:
        engine.snapPitch.store(value != 0.0f ? 1 : 0, relaxed);
        return true;
    case snapFormant:
        engine.snapFormant.store(value != 0.0f ? 1 : 0, relaxed);
        return true;
    case inputPeak: {
        // Raise only; the lamp lowers it meanwhile on the window's thread.
        float shown = engine.inputPeak.load(relaxed);
        // A failed exchange reloads shown, so the comparison is repeated against the lamp's latest
        // level.
        while (value > shown && std::isfinite(value) && !engine.inputPeak.compare_exchange_weak(shown, value, relaxed)) {
        }
        return true;
    }
    default:
        break;
    }
    if (port >= heldKeysFirst && port <= heldKeysLast) {
        // Written so that NaN fails too; the bound is 2^24, below which floats hold whole numbers
        // exactly.
        if (!(value >= 0.0f && value < 16777216.0f)) return true;
        const auto bits = static_cast<uint32_t>(value);
        // On the second port first is 17, so a value of 5 (bits 0 and 2) holds keys 17 and 19.
        const int first = int(port - heldKeysFirst) * kKeysPerHeldKeysPort;
        bool changed = false;
        for (int k = 0; k < kKeysPerHeldKeysPort && first + k < kKeyCount; ++k) {
            const int32_t held = (bits >> k) & 1u;
            if (engine.keyHeld[first + k].exchange(held, relaxed) != held) changed = true;
        }
        // Release order makes the key changes visible to a reader that acquires this flag.
        if (changed) engine.keysChanged.store(1, std::memory_order_release);
        return true;
    }
    // pitchWheelNow and keyConstantNow also end here, untaken.
    return false;
}

// A move before one idle keeps the count at zero through it; the next idle without a move settles
// the wheel.
void PanelDisplay::idled() {
    if (!pitchMoved) engine.pitchSettleCount.store(kSettledSamples, relaxed);
    if (!formantMoved) engine.formantSettleCount.store(kSettledSamples, relaxed);
    pitchMoved = formantMoved = false;
}
