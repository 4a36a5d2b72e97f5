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

// Frequency (cycles per sample) of the strongest Hann-windowed DFT peak of
// x[from .. to), refined to about 1e-7.
double peakFrequency(const std::vector<float>& x, std::size_t from, std::size_t to);

// The lag d in 0 .. maxLag that maximises sum y[t] x[t - d] over from .. to.
std::size_t bestLag(const std::vector<float>& x, const std::vector<float>& y, std::size_t from, std::size_t to,
                    std::size_t maxLag);

} // namespace testsignal
