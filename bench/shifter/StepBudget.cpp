// step_budget: what eight stereo voices cost at their busiest, per rate.
// For each sample rate and each shift (every voice at the same shift, formants
// preserved, white noise in) it reports the thread's CPU seconds per second of
// audio, the analysis and synthesis steps per second of one voice, the CPU
// time of one step of each kind (timed on its own, warm), and the worst
// 256-frame block against the block's duration.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "shifter/ShifterBank.h"
#include "shifter/ShifterVoice.h"

namespace {

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

constexpr int kBlock = 256;

struct Figures {
    double cpuPerAudioSecond, analysesPerSecond, synthesesPerSecond, worstBlockOfDuration;
    double analysisUs, synthesisUs;
};

Figures measure(float rate, float semitones, double seconds)
{
    ShifterBank bank;
    bank.setSampleRate(rate);
    BankControl control;
    control.singleVoice = false;
    control.voiceCount = kBankVoices;
    control.preserveFormants = true;
    control.pitchSemitones = semitones;
    control.formantSemitones = 0.0f;
    for (BankVoiceControl& v : control.voices) v.gain = 0.125f;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    const long frames = static_cast<long>(seconds * rate);
    const long settle = 4L * bank.fftSize;
    long analyses = 0, syntheses = 0;
    double cpu = 0.0, worst = 0.0;
    for (long t = 0; t < frames + settle; t += kBlock) {
        const double before = threadSeconds();
        for (int i = 0; i < kBlock; ++i) {
            const float in[2] = {uniform(random), uniform(random)};
            float out[2];
            bank.processFrame(control, in, out, 2);
            if (t >= settle) {
                analyses += bank.voiceSlots[0]->analysisCount == 0;
                syntheses += bank.voiceSlots[0]->synthesisCount == 0;
            }
        }
        const double spent = threadSeconds() - before;
        if (t >= settle) {
            cpu += spent;
            worst = std::max(worst, spent);
        }
    }
    Figures f{};
    f.cpuPerAudioSecond = cpu / seconds;
    f.analysesPerSecond = analyses / seconds;
    f.synthesesPerSecond = syntheses / seconds;
    f.worstBlockOfDuration = worst / (kBlock / static_cast<double>(rate));
    // One voice's steps on their own, in the state the stream left.
    ShifterVoice& voice = *bank.voiceSlots[1];
    constexpr int kRepeats = 50;
    double start = threadSeconds();
    for (int i = 0; i < kRepeats; ++i) voice.analysisStep();
    f.analysisUs = 1e6 * (threadSeconds() - start) / kRepeats;
    start = threadSeconds();
    for (int i = 0; i < kRepeats; ++i) voice.synthesisStep();
    f.synthesisUs = 1e6 * (threadSeconds() - start) / kRepeats;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    std::vector<float> rates = {44100.0f, 48000.0f, 96000.0f, 192000.0f};
    std::vector<float> shifts = {0.0f, 12.0f, 24.0f, 30.0f, 36.0f, 42.0f, 48.0f, -24.0f, -36.0f, -48.0f};
    if (argc > 3) {
        rates = {static_cast<float>(std::atof(argv[2]))};
        shifts = {static_cast<float>(std::atof(argv[3]))};
    }
    std::printf("| rate | shift | CPU s per audio s | analyses/s | syntheses/s | analysis us | synthesis us | worst block / duration |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (float rate : rates)
        for (float s : shifts) {
            const Figures f = measure(rate, s, seconds);
            std::printf("| %.1f kHz | %+.0f | %.3f | %.0f | %.0f | %.1f | %.1f | %.2f |\n", rate / 1000.0f, s,
                        f.cpuPerAudioSecond, f.analysesPerSecond, f.synthesesPerSecond, f.analysisUs, f.synthesisUs,
                        f.worstBlockOfDuration);
        }
    return 0;
}
