// Measures a host's export of the host test's session: a tone file placed on
// the timeline at POSITION, the left channel shifted by Sondrel, the right
// channel Sondrel's dry path (Mix 0), which is its input delayed by the
// latency it reports.
//
// host_export_check RENDER.wav SOURCE.wav POSITION SEMITONES LATENCY REFERENCE.wav
//
// REFERENCE.wav is the source rendered through the same plug-in with the same
// settings by our own offline host, latency removed. Checks, printing every figure:
//  - the right channel is the source at POSITION to the sample and silence
//    elsewhere: the host compensated the latency (a host that did not lags by
//    LATENCY);
//  - the shifted tone reaches half its level within half a latency of
//    POSITION;
//  - the shifted tone's pitch is the reference's (within kHostAgreementCents)
//    and SEMITONES above the source (within kTuningCents).
// Exit code 0 when all hold, 1 otherwise, 2 when a file cannot be read.

#include "tests/shifter/SignalTools.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Two hosts running the same plug-in on the same tone: the shifter's frame
// grid starts where each host started the stream, which moves the measured
// pitch by far less than this.
constexpr double kHostAgreementCents = 0.5;
// The shift against the ideal semitone ratio: the shifter keeps a sine within
// half a cent of it at every shift and rate.
constexpr double kTuningCents = 0.5;

struct Channels {
    int sampleRate = 0;
    std::vector<std::vector<float>> channel;
};

bool readChannels(const char* path, Channels& out) {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
    sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    out.sampleRate = info.samplerate;
    out.channel.assign(size_t(info.channels), std::vector<float>(size_t(got)));
    for (sf_count_t t = 0; t < got; ++t)
        for (int c = 0; c < info.channels; ++c)
            out.channel[size_t(c)][size_t(t)] = interleaved[size_t(t) * size_t(info.channels) + size_t(c)];
    return true;
}

double peak(const std::vector<float>& x, size_t from, size_t to) {
    double p = 0.0;
    for (size_t t = from; t < to && t < x.size(); ++t)
        p = std::max(p, double(std::fabs(x[t])));
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: host_export_check RENDER.wav SOURCE.wav POSITION SEMITONES LATENCY REFERENCE.wav\n");
        return 2;
    }
    Channels render, source, reference;
    if (!readChannels(argv[1], render) || !readChannels(argv[2], source) || !readChannels(argv[6], reference))
        return 2;
    const size_t position = std::strtoull(argv[3], nullptr, 10);
    const double semitones = std::strtod(argv[4], nullptr);
    const size_t latency = std::strtoull(argv[5], nullptr, 10);
    bool ok = true;
    auto check = [&](bool holds, const char* what) {
        std::printf("%s: %s\n", holds ? "ok" : "FAILED", what);
        ok = ok && holds;
    };

    check(render.channel.size() == 2, "the render is stereo");
    check(render.sampleRate == source.sampleRate && reference.sampleRate == source.sampleRate,
          "the render and the reference have the source's sample rate");
    if (!ok)
        return 1;
    const std::vector<float>& tone = source.channel[0];
    const std::vector<float>& shifted = render.channel[0];
    const std::vector<float>& dry = render.channel[1];
    const size_t toneEnd = position + tone.size();
    check(dry.size() >= toneEnd + latency, "the render covers the tone and one latency after it");
    check(reference.channel[0].size() == tone.size(), "the reference has the source's length");
    if (!ok)
        return 1;

    // The source on the render's timeline.
    std::vector<float> placed(dry.size(), 0.0f);
    for (size_t t = 0; t < tone.size(); ++t)
        placed[position + t] = tone[t];

    // The dry path: the lag that matches best, then the difference sample by sample.
    const size_t lag = testsignal::bestLag(placed, dry, position, position + tone.size() / 4, 2 * latency);
    std::printf("dry path lag: %zu samples (0: compensated; %zu: the plug-in's latency left in)\n", lag, latency);
    double difference = 0.0;
    for (size_t t = 0; t < dry.size(); ++t)
        difference = std::max(difference, double(std::fabs(dry[t] - placed[t])));
    std::printf("dry path: largest difference from the placed source %.3g (source peak %.3g)\n", difference,
                peak(tone, 0, tone.size()));
    check(lag == 0, "the host compensated the plug-in's latency");
    check(difference < 1e-6, "the dry path is the source at its position, sample for sample");

    // Where the shifted tone sets in: the first sample at half its steady peak.
    // (The analysis window lets a faint part of it in up to a latency early,
    // depending on where the frames fall, so the faint start is only reported.)
    const size_t from = position + tone.size() / 4, to = position + 3 * tone.size() / 4;
    const double level = peak(shifted, from, to);
    auto firstAbove = [&](double share) {
        size_t t = 0;
        while (t < shifted.size() && std::fabs(shifted[t]) < share * level)
            ++t;
        return long(t) - long(position);
    };
    const long faint = firstAbove(1e-3), half = firstAbove(0.5);
    std::printf("the shifted tone: first above -60 dB %ld samples, at half its level %ld samples after the tone's "
                "position\n",
                faint, half);
    // Measured a few hundred samples early (the frames' place moves it by hops);
    // a host that left the latency in would put it about a latency late.
    check(level > 0.01 && std::labs(half) < long(latency / 2),
          "the shifted tone sets in within half a latency of the tone's position");

    // The shift, over the steady middle of the tone.
    const double rate = double(render.sampleRate);
    const double in = testsignal::peakFrequency(placed, from, to) * rate;
    const double out = testsignal::peakFrequency(shifted, from, to) * rate;
    const double ours = testsignal::peakFrequency(reference.channel[0], from - position, to - position) * rate;
    const double measured = 12.0 * std::log2(out / in);
    std::printf("source %.3f Hz; the host's render %.3f Hz (%+.4f semitones, set %+.4f); our own host's %.3f Hz\n", in,
                out, measured, semitones, ours);
    const double hostCents = 1200.0 * std::log2(out / ours), tuningCents = 100.0 * (measured - semitones);
    std::printf("against our own host %+.3f cents, against the ideal ratio %+.2f cents\n", hostCents, tuningCents);
    check(std::fabs(hostCents) < kHostAgreementCents, "the host's shift is our own host's");
    check(std::fabs(tuningCents) < kTuningCents, "the tone is shifted by the semitones set");
    return ok ? 0 : 1;
}
