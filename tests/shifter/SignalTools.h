#pragma once
// Signals and measurements for the shifter tests: seeded noise, tones,
// levels, a fitted DFT peak and harmonic amplitudes. Everything in double.

#include <cstdint>
#include <vector>

namespace testsignal {

// Uniform white noise in -amplitude .. amplitude from a seeded generator.
std::vector<float> whiteNoise(std::size_t count, uint32_t seed, float amplitude = 0.5f);

// amplitude * sin(2 pi cycles * t), cycles per sample.
std::vector<float> sine(std::size_t count, double cyclesPerSample, double amplitude);

double rms(const std::vector<float>& x, std::size_t from, std::size_t to);

// |sum x[t] w[t] e^(-2 pi j f t)| / sum w[t] over from .. to with a Hann
// window w: the amplitude of a sinusoid of frequency f (cycles per sample)
// divided by 2.
double hannAmplitude(const std::vector<float>& x, std::size_t from, std::size_t to, double cyclesPerSample);

// Purity of a tone at f (cycles per sample) in x[from .. to): the power within
// about 1/smoothing cycles per sample of f (the tone with its slow level
// changes) against the power of everything else, in dB.
double toneToResidualDb(const std::vector<float>& x, std::size_t from, std::size_t to, double cyclesPerSample,
                        std::size_t smoothing);

// Frequency (cycles per sample) of the strongest Hann-windowed DFT peak of
// x[from .. to), refined to about 1e-7.
double peakFrequency(const std::vector<float>& x, std::size_t from, std::size_t to);

// The lag d in 0 .. maxLag that maximises sum y[t] x[t - d] over from .. to.
// Like peakFrequency, but searching only guess * (1 +- relativeSpan).
double peakFrequencyNear(const std::vector<float>& x, std::size_t from, std::size_t to, double guess,
                         double relativeSpan);

std::size_t bestLag(const std::vector<float>& x, const std::vector<float>& y, std::size_t from, std::size_t to,
                    std::size_t maxLag);

} // namespace testsignal
