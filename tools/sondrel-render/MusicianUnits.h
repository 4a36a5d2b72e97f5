#pragma once
// Sondrel's settings in musician's units (semitones, percent) mapped onto its
// host parameters. The wheels cover the span of the current Range (parameter
// 6): entry trunc(7 * value) = 0..6 gives 2, 4, 6, 8, 12, 24 or 48 semitones,
// and a wheel value v shifts by (v - 0.5) * span semitones.

#include <optional>
#include <string>
#include <vector>

namespace sondrel_parameters {
constexpr int pitchWheel = 0;        // "Sondrel"
constexpr int mix = 1;               // "Mix"
constexpr int range = 6;             // "Range"
constexpr int snap = 7;              // "Snap"
constexpr int preserveFormants = 10; // "Preserve formants"
constexpr int constantOn = 11;       // "Constant on"
constexpr int formantWheel = 12;     // "Quellin"
constexpr int snapTimbre = 17;       // "Snap timbre"
} // namespace sondrel_parameters

// Sondrel's four-character unique ID 'Sdrl'.
constexpr int kSondrelUniqueId = 'S' << 24 | 'd' << 16 | 'r' << 8 | 'l';

// The wheel span in semitones for a Range value, or nothing when the value
// selects no entry (1.0 and values outside 0..1 keep whatever span was in force).
std::optional<int> rangeSpanSemitones(float rangeValue);

struct MusicianSettings {
    std::optional<double> pitchSemitones;
    std::optional<double> formantSemitones;
    std::optional<double> mixPercent; // 0..100
    bool preserveFormants = false;
};

struct ParameterWrite {
    int index;
    float value;
};

struct MusicianPlan {
    bool ok = false;
    std::vector<ParameterWrite> writes; // in the order to apply them
    std::string error;                  // one line, when !ok
};

// The parameter values that realise the settings for the given Range value.
MusicianPlan planMusicianSettings(const MusicianSettings& settings, float rangeValue);
