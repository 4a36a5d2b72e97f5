// Wheel dynamics: parameter values become wheel quantities at block start, and
// the two wheels glide (and, with physics on, swing) one sample at a time.

#include <cmath>

#include "AudioEngine.h"
#include "ParameterRules.h"

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

constexpr int kPitchTarget = 0, kMix = 1, kSmooth = 2, kInertia = 3, kGravity = 4, kRange = 6, kSnap = 7,
              kKeyOrig = 8, kKeyConst = 9, kFormantTarget = 12, kSmoothTimbre = 13, kInertiaTimbre = 14,
              kGravityTimbre = 15, kSnapTimbre = 17, kMidiWheel = 18;

constexpr double kRestDistance = 3e-6;   // closer than this to the aim counts as at rest
constexpr double kRestSpeed = 3e-6;      // slower than this counts as at rest
constexpr double kParkAfterSamples = 4000.0;

// One wheel's working state, so that both wheels share one step.
struct Wheel {
    std::atomic<float>& position;
    float& glide;
    float glideStep;
    double& velocity;
    double acceleration;
    double damping;
    std::atomic<double>& settleCount;
};

void stepWheel(Wheel w, float aim, bool physics) {
    if (w.glide > aim) {
        w.glide -= w.glideStep;
        if (w.glide < aim)
            w.glide = aim;
    } else if (w.glide < aim) {
        w.glide += w.glideStep;
        if (w.glide > aim)
            w.glide = aim;
    }

    double settle = w.settleCount.load(relaxed);
    if (physics) {
        float position = w.position.load(relaxed);
        if (position != w.glide) {
            w.velocity += position > w.glide ? -w.acceleration : w.acceleration;
            // The position update is exact to 64 bits, then rounded once to float.
            position = static_cast<float>(static_cast<long double>(position) + static_cast<long double>(w.velocity));
        }
        w.velocity *= w.damping;
        if (std::fabs(aim - position) < kRestDistance && std::fabs(w.velocity) < kRestSpeed)
            settle += 1.0;
        else
            settle = 0.0;
        if (settle > kParkAfterSamples) {
            w.glide = aim;
            position = aim;
        }
        w.position.store(position, relaxed);
    } else {
        settle = w.position.load(relaxed) == w.glide ? settle + 1.0 : 0.0;
        w.velocity = 0.0;
        w.position.store(w.glide, relaxed);
    }
    w.settleCount.store(settle, relaxed);
}

} // namespace

void AudioEngine::applyChangedParameters() {
    const bool all = reapplyAll.load(relaxed) != 0;
    for (int i = 0; i < kParameterCount; ++i) {
        if (all || parameterChanged[i].load(std::memory_order_acquire) != 0) {
            parameterChanged[i].store(0, relaxed);
            applyParameter(i);
        }
    }
}

void AudioEngine::applyParameter(int index) {
    using namespace parameterRules;
    const float b = referenceRateFactor(sampleRate);
    auto P = [this](int i) { return program.loadValue(i); };
    bool jumps = false;
    switch (index) {
    case kPitchTarget:
        pitchSettleCount.store(0.0, relaxed);
        pitchTarget.store(wheelTarget(P(kPitchTarget), switchOn(P(kSnap)), rangeSemitones.load(relaxed),
                                      pitchTarget.load(relaxed)),
                          relaxed);
        break;
    case kMix:
        mix = mixShare(P(kMix), mix);
        break;
    case kSmooth:
        pitchGlideStep = glideStep(P(kSmooth), b, pitchGlideStep, jumps);
        if (jumps)
            pitchGlide = pitchTarget.load(relaxed);
        break;
    case kInertia:
        pitchAcceleration = acceleration(P(kInertia), b, pitchAcceleration);
        break;
    case kGravity:
        pitchDamping = damping(P(kGravity), b, pitchDamping);
        break;
    case kRange: {
        const float span = rangeSpan(P(kRange), rangeSemitones.load(relaxed));
        rangeSemitones.store(span, relaxed);
        semitoneStep = 1.0f / span;
        applyParameter(kPitchTarget);
        break;
    }
    case kSnap:
        snapPitch.store(switchOn(P(kSnap)) ? 1 : 0, relaxed);
        applyParameter(kPitchTarget);
        break;
    case kKeyOrig:
        originKey = parameterRules::originKey(P(kKeyOrig), originKey);
        break;
    case kKeyConst:
        constantSemitones = parameterRules::constantSemitones(P(kKeyConst), constantSemitones);
        break;
    case kFormantTarget:
        formantSettleCount.store(0.0, relaxed);
        formantTarget.store(wheelTarget(P(kFormantTarget), switchOn(P(kSnapTimbre)), rangeSemitones.load(relaxed),
                                        formantTarget.load(relaxed)),
                            relaxed);
        break;
    case kSmoothTimbre:
        formantGlideStep = glideStep(P(kSmoothTimbre), b, formantGlideStep, jumps);
        if (jumps)
            formantGlide = formantTarget.load(relaxed);
        break;
    case kInertiaTimbre:
        formantAcceleration = acceleration(P(kInertiaTimbre), b, formantAcceleration);
        break;
    case kGravityTimbre:
        formantDamping = damping(P(kGravityTimbre), b, formantDamping);
        break;
    case kSnapTimbre:
        snapFormant.store(switchOn(P(kSnapTimbre)) ? 1 : 0, relaxed);
        applyParameter(kFormantTarget);
        break;
    case kMidiWheel:
        midiWheel.store(switchOn(P(kMidiWheel)) ? 1 : 0, relaxed);
        break;
    default: // 5 is stored only; 10, 11 and 16 act when stored; 19 has no storage
        break;
    }
}

void AudioEngine::parkWheels() {
    const float pitchAim = pitchTarget.load(relaxed) + static_cast<float>(constantSemitones) * semitoneStep;
    pitchGlide = pitchAim;
    pitchPosition.store(pitchAim, relaxed);
    formantGlide = formantTarget.load(relaxed);
    formantPosition.store(formantGlide, relaxed);
    pitchVelocity = 0.0;
    formantVelocity = 0.0;
}

void AudioEngine::stepPitchWheel() {
    const float aim = pitchTarget.load(relaxed) + static_cast<float>(constantSemitones) * semitoneStep;
    const bool physics = program.loadValue(kGravity) < 1.0f;
    stepWheel({pitchPosition, pitchGlide, pitchGlideStep, pitchVelocity, pitchAcceleration, pitchDamping,
               pitchSettleCount},
              aim, physics);
}

void AudioEngine::stepFormantWheel() {
    float aim = formantTarget.load(relaxed);
    if (lockWheels.load(relaxed) != 0)
        aim += static_cast<float>(constantSemitones) * semitoneStep;
    const bool physics = program.loadValue(kGravityTimbre) < 1.0f;
    stepWheel({formantPosition, formantGlide, formantGlideStep, formantVelocity, formantAcceleration, formantDamping,
               formantSettleCount},
              aim, physics);
}
