/*
 * Records how the engine's pitch and formant wheels move after their targets jump, and writes the
 * result as reference text. Each recording uses a fresh engine: it is prepared and parked at the
 * start value, given the step value, then advanced one sample at a time. A checksum covers every
 * step while only some steps are kept as samples. formatWheelReference() does this for each
 * reference setting and prints exact bit patterns beside readable decimals.
 */
#include "WheelTrajectory.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/AudioEngine.h"
#include "engine/FloatModeGuard.h"

namespace {

// Copies the raw bits, where a cast would convert the number: 1.0f gives 0x3F800000. A 4-byte
// value is widened with zeros; any other type must be 8 bytes long.
template <typename T> uint64_t bitsOf(T value) {
    if constexpr (sizeof(T) == 4) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    } else {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        return bits;
    }
}

// One FNV-1a round per byte, lowest byte first. Shifting instead of reading memory makes the
// result independent of the machine's byte order. A float goes in as eight bytes too, the upper
// four being zero.
void mixInto(uint64_t& hash, uint64_t word) {
    for (int i = 0; i < 8; ++i) {
        hash ^= (word >> (8 * i)) & 0xFF;
        hash *= 0x100000001B3ull;
    }
}

} // namespace

WheelTrajectory recordWheelTrajectory(const WheelSetting& setting, int64_t count, int64_t every) {
    // Keeps the division and the remainder below from using zero.
    if (every < 1)
        every = 1;
    auto engine = std::make_unique<AudioEngine>();
    engine->storeParameter(0, setting.startValue);
    engine->storeParameter(12, setting.startValue);
    engine->storeParameter(2, setting.smooth);
    engine->storeParameter(13, setting.smooth);
    engine->storeParameter(3, setting.inertia);
    engine->storeParameter(14, setting.inertia);
    engine->storeParameter(4, setting.gravity);
    engine->storeParameter(15, setting.gravity);
    engine->storeParameter(6, setting.range);
    engine->storeParameter(16, setting.lockWheels);
    engine->prepare(0, setting.sampleRate);

    FloatModeGuard floatMode; // as in processBlock
    // Parking must come before the step values are stored: the wheels then rest at the start
    // value, and the change that follows is the movement being recorded.
    engine->parkWheels();
    engine->storeParameter(0, setting.stepValue);
    engine->storeParameter(12, setting.stepValue);
    engine->storeParameter(9, setting.keyConst);
    // The values copied into `path` below are read after the changed parameters have been applied,
    // so they belong to the step and not to the start.
    engine->applyChangedParameters();

    WheelTrajectory path;
    path.pitchGlideStep = engine->pitchGlideStep;
    path.pitchAcceleration = engine->pitchAcceleration;
    path.pitchDamping = engine->pitchDamping;
    path.pitchTarget = engine->pitchTarget.load();
    // The aim is the target moved by the engine's constant semitones, converted with semitoneStep;
    // with zero semitones it equals the target.
    path.pitchAim = path.pitchTarget + static_cast<float>(engine->constantSemitones) * engine->semitoneStep;
    path.checksum = 0xCBF29CE484222325ull;
    path.samples.reserve(static_cast<size_t>(count / every + 1));
    // Counting starts at 1 because a sample holds the state after that many steps; the resting
    // state is not recorded.
    for (int64_t t = 1; t <= count; ++t) {
        engine->stepPitchWheel();
        engine->stepFormantWheel();
        WheelSample s;
        s.sample = t;
        s.pitchPosition = engine->pitchPosition.load();
        s.pitchVelocity = engine->pitchVelocity;
        s.formantPosition = engine->formantPosition.load();
        s.formantVelocity = engine->formantVelocity;
        s.pitchSettleCount = engine->pitchSettleCount.load();
        // Mixed in at each step, before the choice of what to keep, so a deviation between two
        // kept samples also changes the checksum. The order of these four calls is part of the
        // result, and the settle count is left out.
        mixInto(path.checksum, bitsOf(s.pitchPosition));
        mixInto(path.checksum, bitsOf(s.pitchVelocity));
        mixInto(path.checksum, bitsOf(s.formantPosition));
        mixInto(path.checksum, bitsOf(s.formantVelocity));
        if (t % every == 0)
            path.samples.push_back(s);
    }
    return path;
}

// Fields not assigned here keep their WheelSetting defaults, so changing a default changes the
// reference text as well.
std::vector<WheelSetting> referenceWheelSettings() {
    std::vector<WheelSetting> list;
    auto add = [&list](const char* name, float rate) {
        WheelSetting s;
        s.name = name;
        s.sampleRate = rate;
        list.push_back(s);
        // The pointer holds only until the next add(), since push_back() may move the list; each
        // use below takes a new one first.
        return &list.back();
    };
    add("default-44100", 44100.0f);
    add("default-96000", 96000.0f);
    auto* s = add("gravity0.3-inertia0.5-44100", 44100.0f);
    s->gravity = 0.3f;
    s = add("gravity0.3-inertia0.5-96000", 96000.0f);
    s->gravity = 0.3f;
    s = add("gravity0-inertia0-48000", 48000.0f);
    s->gravity = 0.0f;
    s->inertia = 0.0f;
    s = add("gravity0.9-inertia1-smooth0-22050", 22050.0f);
    s->gravity = 0.9f;
    s->inertia = 1.0f;
    s->smooth = 0.0f;
    s = add("smooth1-range48-snapped-88200", 88200.0f);
    s->smooth = 1.0f;
    s->range = 6.0f / 7.0f;
    s->stepValue = 0.3f;
    s = add("lock-keyconst0.25-gravity0.5-192000", 192000.0f);
    s->gravity = 0.5f;
    s->inertia = 0.25f;
    s->keyConst = 0.25f;
    s->lockWheels = 1.0f;
    s->stepValue = 0.5f;
    return list;
}

std::string formatWheelReference() {
    constexpr int64_t kCount = 88200;
    // 88200 / 441 gives 200 data lines per setting, the first at sample 441. The length is fixed
    // in samples, not time: 2 s at 44100 Hz but about 0.46 s at 192000 Hz.
    constexpr int64_t kEvery = 441;
    std::string text;
    char line[256];
    text += "# Wheel trajectories after a target step; written by sondrel-wheel-trajectory --write-reference.\n";
    text += "# Data lines: sample, pitch position (float bits), pitch velocity (double bits),\n";
    text += "# formant position, formant velocity; the decimal reading follows the '#'.\n";
    for (const WheelSetting& setting : referenceWheelSettings()) {
        const WheelTrajectory path = recordWheelTrajectory(setting, kCount, kEvery);
        std::snprintf(line, sizeof line, "setting %s\n", setting.name.c_str());
        text += line;
        // bitsOf() returns 64 bits even for a float, hence PRIx64 with a width of 8: 0.5f prints
        // as 3f000000. The hex digits are exact.
        std::snprintf(line, sizeof line,
                      "quantities %08" PRIx64 " %016" PRIx64 " %016" PRIx64 " %08" PRIx64 " %08" PRIx64
                      " # step %.9g acceleration %.17g damping %.17g target %.9g aim %.9g\n",
                      bitsOf(path.pitchGlideStep), bitsOf(path.pitchAcceleration), bitsOf(path.pitchDamping),
                      bitsOf(path.pitchTarget), bitsOf(path.pitchAim), path.pitchGlideStep, path.pitchAcceleration,
                      path.pitchDamping, path.pitchTarget, path.pitchAim);
        text += line;
        for (const WheelSample& s : path.samples) {
            std::snprintf(line, sizeof line,
                          "%" PRId64 " %08" PRIx64 " %016" PRIx64 " %08" PRIx64 " %016" PRIx64 " # %.9g %.9g\n",
                          s.sample, bitsOf(s.pitchPosition), bitsOf(s.pitchVelocity), bitsOf(s.formantPosition),
                          bitsOf(s.formantVelocity), s.pitchPosition, s.formantPosition);
            text += line;
        }
        std::snprintf(line, sizeof line, "checksum %016" PRIx64 "\n", path.checksum);
        text += line;
    }
    return text;
}
