// Wheel dynamics: parameter values become wheel quantities at block start, and
// the two wheels glide (and, with physics on, swing) one sample at a time.

#include <cmath>

#include "AudioEngine.h"
#include "ParameterIndex.h"
#include "ParameterRules.h"

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

namespace param = parameterIndex;

constexpr double kRestDistance = 3e-6;   // closer than this to the aim counts as at rest
constexpr double kRestSpeed = 3e-6;      // slower than this counts as at rest
// The count must exceed this, so a wheel parks on its 4001st quiet sample in a row, about 91 ms at
// 44100 Hz.
constexpr double kParkAfterSamples = 4000.0;

// One wheel's working state, so that both wheels share one step.
struct Wheel {
    // The references write straight back into the engine's members, while the step, acceleration
    // and damping are copies that stepWheel just reads. Callers fill the struct by position, so
    // swapping the two neighbouring doubles would compile and silently change the motion.
    std::atomic<float>& position;
    float& glide;
    float glideStep;
    double& velocity;
    double acceleration;
    double damping;
    std::atomic<double>& settleCount;
};

// Works in two stages: glide moves towards aim in a straight line, then position either chases
// glide under a push (physics) or copies it. With glide 0.50, aim 0.53 and glideStep 0.02, glide
// goes to 0.52, then 0.54 is clamped to 0.53.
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
            // The push has the same size at any distance, so the wheel can overshoot and swing
            // about glide; the damping below is what lets it settle.
            w.velocity += position > w.glide ? -w.acceleration : w.acceleration;
            // The position update is exact to 64 bits, then rounded once to float.
            position = static_cast<float>(static_cast<long double>(position) + static_cast<long double>(w.velocity));
        }
        w.velocity *= w.damping;
        // Distance is measured to aim, not to glide, so a wheel that closely follows a glide still
        // under way does not count as settled.
        if (std::fabs(aim - position) < kRestDistance && std::fabs(w.velocity) < kRestSpeed)
            settle += 1.0;
        else
            settle = 0.0;
        // Putting both on aim makes them equal, so the next sample adds no push and the tiny swing
        // about the aim ends.
        if (settle > kParkAfterSamples) {
            w.glide = aim;
            position = aim;
        }
        w.position.store(position, relaxed);
    } else {
        // Compares the last sample's position with the new glide, so the count grows once glide
        // stands still. Zeroing velocity makes a later switch to physics start from rest.
        settle = w.position.load(relaxed) == w.glide ? settle + 1.0 : 0.0;
        w.velocity = 0.0;
        w.position.store(w.glide, relaxed);
    }
    w.settleCount.store(settle, relaxed);
}

} // namespace

void AudioEngine::applyChangedParameters() { applyChangedParameters(reapplyAll.load(relaxed) != 0); }

void AudioEngine::applyChangedParameters(bool all) {
    for (int i = 0; i < kParameterCount; ++i) {
        // Read and clear in one step: a store that lands after this keeps its
        // flag for the next block, where a separate clear would wipe it.
        const bool changed = parameterChanged[i].exchange(0, std::memory_order_acquire) != 0;
        // The exchange above runs even when all is set, so a full pass also consumes the pending
        // flags and the next block does not apply them twice.
        if (changed || all)
            applyParameter(i);
    }
}

void AudioEngine::applyParameter(int index) {
    using namespace parameterRules;
    const float b = referenceRateFactor(sampleRate);
    auto P = [this](int i) { return program.loadValue(i); };
    bool jumps = false;
    switch (index) {
    case param::pitchWheel:
        pitchSettleCount.store(0.0, relaxed);
        pitchTarget.store(wheelTarget(P(param::pitchWheel), switchOn(P(param::snap)), rangeSemitones.load(relaxed),
                                      pitchTarget.load(relaxed)),
                          relaxed);
        break;
    case param::mix:
        mix = mixShare(P(param::mix), mix);
        break;
    case param::smooth:
        pitchGlideStep = glideStep(P(param::smooth), b, pitchGlideStep, jumps);
        if (jumps)
            pitchGlide = pitchTarget.load(relaxed);
        break;
    case param::inertia:
        pitchAcceleration = acceleration(P(param::inertia), b, pitchAcceleration);
        break;
    case param::gravity:
        pitchDamping = damping(P(param::gravity), b, pitchDamping);
        break;
    case param::range: {
        const float span = rangeSpan(P(param::range), rangeSemitones.load(relaxed));
        // The new span must be stored before the pitchWheel case runs, because wheelTarget is
        // given rangeSemitones there. A span of 12 makes semitoneStep about 0.0833, so a
        // constantSemitones of 7 shifts the aim by about 0.583.
        rangeSemitones.store(span, relaxed);
        semitoneStep = 1.0f / span;
        applyParameter(param::pitchWheel);
        break;
    }
    case param::snap:
        snapPitch.store(switchOn(P(param::snap)) ? 1 : 0, relaxed);
        applyParameter(param::pitchWheel);
        break;
    case param::keyOrigin:
        // The qualifier is needed: inside a member function the member originKey hides the rule of
        // the same name.
        originKey = parameterRules::originKey(P(param::keyOrigin), originKey);
        break;
    case param::keyConstant:
        constantSemitones = parameterRules::constantSemitones(P(param::keyConstant), constantSemitones);
        break;
    case param::formantWheel:
        formantSettleCount.store(0.0, relaxed);
        formantTarget.store(wheelTarget(P(param::formantWheel), switchOn(P(param::snapTimbre)), rangeSemitones.load(relaxed),
                                        formantTarget.load(relaxed)),
                            relaxed);
        break;
    case param::smoothTimbre:
        formantGlideStep = glideStep(P(param::smoothTimbre), b, formantGlideStep, jumps);
        if (jumps)
            formantGlide = formantTarget.load(relaxed);
        break;
    case param::inertiaTimbre:
        formantAcceleration = acceleration(P(param::inertiaTimbre), b, formantAcceleration);
        break;
    case param::gravityTimbre:
        formantDamping = damping(P(param::gravityTimbre), b, formantDamping);
        break;
    case param::snapTimbre:
        snapFormant.store(switchOn(P(param::snapTimbre)) ? 1 : 0, relaxed);
        applyParameter(param::formantWheel);
        break;
    case param::midiWheel:
        midiWheel.store(switchOn(P(param::midiWheel)) ? 1 : 0, relaxed);
        break;
    default: // 5 is stored only; 10, 11 and 16 act when stored; 19 has no storage
        break;
    }
}

void AudioEngine::parkWheels() {
    // Same aim as in stepPitchWheel, constant offset included, so the next step finds glide
    // already there and position equal to it, with nothing to glide or push.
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
    // Read for every sample, so physics switches on or off at once, while the damping derived from
    // the same parameter waits for applyParameter. At 1.0 the position just copies glide.
    const bool physics = program.loadValue(param::gravity) < 1.0f;
    stepWheel({pitchPosition, pitchGlide, pitchGlideStep, pitchVelocity, pitchAcceleration, pitchDamping,
               pitchSettleCount},
              aim, physics);
}

void AudioEngine::stepFormantWheel() {
    float aim = formantTarget.load(relaxed);
    if (lockWheels.load(relaxed) != 0)
        aim += static_cast<float>(constantSemitones) * semitoneStep;
    const bool physics = program.loadValue(param::gravityTimbre) < 1.0f;
    stepWheel({formantPosition, formantGlide, formantGlideStep, formantVelocity, formantAcceleration, formantDamping,
               formantSettleCount},
              aim, physics);
}
