#pragma once
// Small audio helpers for the render tests: a scratch folder per test, WAV
// files written and read through libsndfile, and generated signals.

#include <cstdint>
#include <string>
#include <vector>

// Interleaved float frames with their shape.
struct Audio {
    int channels = 1;
    int sampleRate = 44100;
    std::vector<float> samples; // interleaved
    int64_t frames() const { return int64_t(samples.size()) / channels; }
    float at(int64_t frame, int channel) const { return samples[size_t(frame * channels + channel)]; }
};

// A fresh, empty folder under the build tree named after the running test.
std::string scratchFolder();

void writeWav(const std::string& path, const Audio& audio); // 32-bit float WAV
// A WAV file of libsndfile's subtype (SF_FORMAT_PCM_16, ...).
void writeWavAs(const std::string& path, const Audio& audio, int subtype);
int wavSubtype(const std::string& path); // the subtype of a readable file, else -1
Audio readWav(const std::string& path);                     // empty samples when unreadable

// Seeded white noise in -0.5..0.5 on every channel.
Audio noise(int channels, int sampleRate, int64_t frames, uint32_t seed);
// A sine of the given frequency and amplitude on every channel.
Audio sine(int channels, int sampleRate, int64_t frames, double hz, double amplitude);

std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool fileExists(const std::string& path);
// Files in `folder` whose names contain ".part" (temporary files left behind).
std::vector<std::string> leftoverTemporaries(const std::string& folder);
