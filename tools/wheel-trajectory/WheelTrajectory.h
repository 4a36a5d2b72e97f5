#pragma once
// WheelTrajectory: the wheels' path after a target step, sample by sample,
// exactly as processBlock moves them (same rules, same floating-point mode).
// Used by the trajectory tool and by the check that every build computes the
// same path. Not for the audio thread: it builds an engine and allocates.

#include <cstdint>
#include <string>
#include <vector>

struct WheelSetting {
    std::string name;
    float sampleRate = 44100.0f;
    float startValue = 0.5f; // parameters 0 and 12 before the step (the wheels start parked there)
    float stepValue = 0.75f; // parameters 0 and 12 after the step
    float smooth = 0.5f;     // parameters 2 and 13
    float inertia = 0.5f;    // parameters 3 and 14
    float gravity = 1.0f;    // parameters 4 and 15 (1.0: physics off)
    float range = 0.71428573f; // parameter 6
    float keyConst = 0.1875f;  // parameter 9, applied with the step
    float lockWheels = 0.0f;   // parameter 16
};

struct WheelSample {
    int64_t sample = 0; // samples stepped since the target step
    float pitchPosition = 0.0f;
    double pitchVelocity = 0.0;
    float formantPosition = 0.0f;
    double formantVelocity = 0.0;
    double pitchSettleCount = 0.0;
};

struct WheelTrajectory {
    std::vector<WheelSample> samples; // every `every`-th sample, starting with sample `every`
    float pitchGlideStep = 0.0f;
    double pitchAcceleration = 0.0;
    double pitchDamping = 0.0;
    float pitchTarget = 0.0f;
    float pitchAim = 0.0f;            // target plus the constant transposition
    uint64_t checksum = 0;            // FNV-1a over the bits of every sample's positions and velocities
};

// Steps the wheels `count` samples after the target step and keeps every
// `every`-th (every >= 1).
WheelTrajectory recordWheelTrajectory(const WheelSetting& setting, int64_t count, int64_t every);

// The settings of the committed reference: several rates, glides and physics.
std::vector<WheelSetting> referenceWheelSettings();

// The reference text for those settings. Lines holding data carry the exact
// bits in hexadecimal before a '#', and a decimal reading after it.
std::string formatWheelReference();
