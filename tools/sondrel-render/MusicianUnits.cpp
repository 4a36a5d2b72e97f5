/*
 * Translates semitones and percent into parameter writes without touching the plug-in.
 * planMusicianSettings looks up the wheel span only when a wheel is set, lets planWheel append the
 * writes of each wheel, and then adds the formant switch and the mix. The caller must check ok
 * before applying the writes, since a formant error can leave the pitch writes in the list.
 */
#include "tools/sondrel-render/MusicianUnits.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSpans[7] = {2, 4, 6, 8, 12, 24, 48};

std::string semitoneText(double semitones) {
    char text[32];
    std::snprintf(text, sizeof text, "%+g", semitones);
    return text;
}

// With Snap on the wheel moves in whole semitones, or in 2 with the widest span.
bool onSnapGrid(double semitones, int span) {
    double grid = span >= 48 ? 2.0 : 1.0;
    double steps = semitones / grid;
    // The tolerance absorbs rounding in the division. With span 48, 7 semitones are 3.5 steps, so
    // off the grid.
    return std::fabs(steps - std::round(steps)) < 1e-9;
}

bool planWheel(const char* option, double semitones, int span, int wheel, int snapSwitch,
               std::vector<ParameterWrite>& writes, std::string& error) {
    double half = span / 2.0;
    if (std::fabs(semitones) > half + 1e-9) {
        error = std::string(option) + " " + semitoneText(semitones) + " semitones is outside the Range of +-" +
                std::to_string(span / 2) + " semitones (set Range, parameter 6, to widen it)";
        return false;
    }
    // The centre, 0.5, is no shift: +3 semitones with a span of 12 give 0.75.
    writes.push_back({wheel, float(0.5 + semitones / span)});
    // Snap is written only to switch it off; a value on the grid leaves it as set.
    if (!onSnapGrid(semitones, span))
        writes.push_back({snapSwitch, 0.0f});
    return true;
}

} // namespace

std::optional<int> rangeSpanSemitones(float rangeValue) {
    // Written as a negation so that NaN is refused too.
    if (!(rangeValue >= 0.0f && rangeValue < 1.0f))
        return std::nullopt;
    // 0.6 gives 4.2, so entry 4 and a span of 12.
    int entry = int(7.0f * rangeValue);
    if (entry < 0 || entry > 6)
        return std::nullopt;
    return kSpans[entry];
}

MusicianPlan planMusicianSettings(const MusicianSettings& settings, float rangeValue) {
    namespace p = sondrel_parameters;
    MusicianPlan plan;
    if (settings.pitchSemitones || settings.formantSemitones) {
        std::optional<int> span = rangeSpanSemitones(rangeValue);
        if (!span) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "the Range value %g selects no span; set Range (parameter 6) to k/7 for k = 0..6", rangeValue);
            plan.error = text;
            return plan;
        }
        if (settings.pitchSemitones &&
            !planWheel("--pitch", *settings.pitchSemitones, *span, p::pitchWheel, p::snap, plan.writes, plan.error))
            return plan;
        if (settings.formantSemitones &&
            !planWheel("--formant", *settings.formantSemitones, *span, p::formantWheel, p::snapTimbre, plan.writes,
                       plan.error))
            return plan;
    }
    // Any formant setting, even 0 semitones, also turns this switch on.
    if (settings.preserveFormants || settings.formantSemitones)
        plan.writes.push_back({p::preserveFormants, 1.0f});
    if (settings.mixPercent)
        plan.writes.push_back({p::mix, float(*settings.mixPercent / 100.0)});
    plan.ok = true;
    return plan;
}
