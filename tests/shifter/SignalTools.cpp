/*
 * Generates test signals and measures level, pitch, purity and delay in sample buffers. The
 * measurements work on a half-open range from .. to, which the caller must keep inside the vector,
 * and no state outlives a call. Both frequency searches are built on hannAmplitude: they scan a
 * grid for the loudest point, then narrow a bracket around it. Frequencies are in cycles per
 * sample, so callers divide Hz by the sample rate first.
 */
#include "SignalTools.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace testsignal {

std::vector<float> whiteNoise(std::size_t count, uint32_t seed, float amplitude)
{
    // A seed repeats its samples within one standard library; the distribution's mapping may
    // differ between libraries.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> x(count);
    for (float& v : x) v = uniform(generator);
    return x;
}

std::vector<float> sine(std::size_t count, double cyclesPerSample, double amplitude)
{
    const double twoPi = 2.0 * std::acos(-1.0);
    std::vector<float> x(count);
    for (std::size_t t = 0; t < count; ++t)
        x[t] = static_cast<float>(amplitude * std::sin(twoPi * cyclesPerSample * static_cast<double>(t)));
    return x;
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t t = from; t < to; ++t) sum += static_cast<double>(x[t]) * x[t];
    // Needs from < to: an empty range divides 0 by 0 and gives NaN.
    return std::sqrt(sum / static_cast<double>(to - from));
}

double hannAmplitude(const std::vector<float>& x, std::size_t from, std::size_t to, double f)
{
    const double twoPi = 2.0 * std::acos(-1.0);
    const double span = static_cast<double>(to - from);
    std::complex<double> sum = 0.0;
    double weight = 0.0;
    // Both the analysing phasor and the window's cosine advance by
    // multiplication, renormalised now and then.
    const std::complex<double> step = std::polar(1.0, -twoPi * f);
    const std::complex<double> windowStep = std::polar(1.0, twoPi / span);
    std::complex<double> phasor = std::polar(1.0, -twoPi * f * static_cast<double>(from));
    // The half-sample offset makes the window symmetric with no zero weight at its ends: a span of
    // 4 gives about 0.146, 0.854, 0.854, 0.146.
    std::complex<double> windowPhasor = std::polar(1.0, twoPi * 0.5 / span);
    for (std::size_t t = from; t < to; ++t) {
        const double w = 0.5 - 0.5 * windowPhasor.real();
        sum += phasor * (w * x[t]);
        weight += w;
        phasor *= step;
        windowPhasor *= windowStep;
        // Every 1024 samples the moduli return to 1, so rounding in the repeated products cannot
        // build up into a level error.
        if (((t - from) & 1023) == 1023) {
            phasor /= std::abs(phasor);
            windowPhasor /= std::abs(windowPhasor);
        }
    }
    return std::abs(sum) / weight;
}

double toneToResidualDb(const std::vector<float>& x, std::size_t from, std::size_t to, double f,
                        std::size_t smoothing)
{
    // Complex demodulation at f, a moving average over `smoothing` samples,
    // and the tone rebuilt from it: what stays within about 1/smoothing
    // cycles per sample of f counts as the tone.
    const double twoPi = 2.0 * std::acos(-1.0);
    const std::size_t count = to - from;
    std::vector<std::complex<double>> base(count), sum(count + 1);
    for (std::size_t i = 0; i < count; ++i) {
        base[i] = std::polar(1.0, twoPi * f * static_cast<double>(from + i));
        // Prefix sums, with sum[0] = 0, make each moving average below a single subtraction.
        sum[i + 1] = sum[i] + static_cast<double>(x[from + i]) * std::conj(base[i]);
    }
    const std::size_t half = smoothing / 2;
    double tone = 0.0, rest = 0.0;
    // Skips half a window at both ends, where the average would be incomplete. Smoothing must be
    // at least 2 and count above 2 * half, or there is nothing to average.
    for (std::size_t i = half; i + half < count; ++i) {
        const std::complex<double> level = (sum[i + half] - sum[i - half]) / static_cast<double>(2 * half);
        // A real sine of amplitude A demodulates to a level of A / 2, hence the doubling.
        const double t = 2.0 * (level * base[i]).real();
        const double e = x[from + i] - t;
        tone += t * t;
        rest += e * e;
    }
    return 10.0 * std::log10(tone / std::max(rest, 1e-30));
}

double peakFrequency(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    // Coarse scan of the whole band on a short piece, then golden-section
    // refinement on the full segment around the best point.
    const std::size_t coarseTo = std::min(to, from + 4096);
    // Half a DFT bin of the short piece, 1/8192 for 4096 samples, so the Hann main lobe, four bins
    // wide, cannot slip between grid points.
    const double coarseStep = 0.5 / static_cast<double>(coarseTo - from);
    double best = coarseStep, bestLevel = -1.0;
    for (double f = coarseStep; f < 0.5; f += coarseStep) {
        const double level = hannAmplitude(x, from, coarseTo, f);
        if (level > bestLevel) {
            bestLevel = level;
            best = f;
        }
    }
    double a = best - 2.0 * coarseStep, b = best + 2.0 * coarseStep;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    while (b - a > 1e-7) {
        const double c = b - g * (b - a), d = a + g * (b - a);
        // The maximum lies on the louder probe's side, so each pass keeps about 61.8% of the
        // bracket.
        if (hannAmplitude(x, from, to, c) > hannAmplitude(x, from, to, d)) b = d;
        else a = c;
    }
    return (a + b) / 2.0;
}

double peakFrequencyNear(const std::vector<float>& x, std::size_t from, std::size_t to, double guess,
                         double relativeSpan)
{
    // A quarter of a DFT bin, so the bracket below stays within the main lobe around its top.
    const double step = 0.25 / static_cast<double>(to - from);
    double best = guess, bestLevel = -1.0;
    for (double f = guess * (1.0 - relativeSpan); f <= guess * (1.0 + relativeSpan); f += step) {
        const double level = hannAmplitude(x, from, to, f);
        if (level > bestLevel) {
            bestLevel = level;
            best = f;
        }
    }
    double a = best - step, b = best + step;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    // Low tones need this finer limit: at 110.25 Hz and a rate of 192 kHz, 1e-7 would span about
    // 0.3 cents.
    while (b - a > 1e-9) {
        const double c = b - g * (b - a), d = a + g * (b - a);
        if (hannAmplitude(x, from, to, c) > hannAmplitude(x, from, to, d)) b = d;
        else a = c;
    }
    return (a + b) / 2.0;
}

std::size_t bestLag(const std::vector<float>& x, const std::vector<float>& y, std::size_t from, std::size_t to,
                    std::size_t maxLag)
{
    std::size_t best = 0;
    double bestSum = -1e300;
    for (std::size_t d = 0; d <= maxLag; ++d) {
        double sum = 0.0;
        for (std::size_t t = from; t < to; ++t)
            if (t >= d) sum += static_cast<double>(y[t]) * x[t - d];
        // The strict comparison keeps the smallest of equally good lags.
        if (sum > bestSum) {
            bestSum = sum;
            best = d;
        }
    }
    return best;
}

} // namespace testsignal
