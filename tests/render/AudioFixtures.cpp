/*
 * Gives render tests scratch folders, generated signals and file access. Signals are interleaved
 * float samples that go to disk through libsndfile and come back into the same structure, so a
 * test can compare what it wrote with what a program produced. An unreadable WAV is reported
 * through a plain return value, while one that cannot be created fails the running test.
 */
#include "tests/render/AudioFixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

std::string scratchFolder() {
    // Null while no test is running, so the folder can only be asked for from within a test.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names, such as Builds/CrossPlatform, which would
    // otherwise turn into nested folders.
    for (char& c : name)
        if (c == '/')
            c = '_';
    std::filesystem::path folder = std::filesystem::path(RENDER_WORK_DIR) / name;
    // A second call in the same test deletes whatever the first one's folder holds by then.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.generic_string();
}

void writeWav(const std::string& path, const Audio& audio) { writeWavAs(path, audio, SF_FORMAT_FLOAT); }

int wavSubtype(const std::string& path) {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return -1;
    sf_close(file);
    return info.format & SF_FORMAT_SUBMASK;
}

void writeWavAs(const std::string& path, const Audio& audio, int subtype) {
    SF_INFO info = {};
    info.channels = audio.channels;
    info.samplerate = audio.sampleRate;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // On failure this returns from the helper only; the calling test is marked as failed but
    // carries on.
    ASSERT_NE(file, nullptr) << "cannot create " << path << ": " << sf_strerror(nullptr);
    // Counts frames, not floats: 200 stereo samples are 100 frames.
    sf_writef_float(file, audio.samples.data(), audio.frames());
    sf_close(file);
}

Audio readWav(const std::string& path) {
    Audio audio;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return audio;
    audio.channels = info.channels;
    audio.sampleRate = info.samplerate;
    audio.samples.resize(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(file, audio.samples.data(), info.frames);
    sf_close(file);
    return audio;
}

Audio noise(int channels, int sampleRate, int64_t frames, uint32_t seed) {
    Audio audio{channels, sampleRate, {}};
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    audio.samples.resize(size_t(frames * channels));
    for (float& s : audio.samples)
        s = value(random);
    return audio;
}

constexpr double kPi = 3.14159265358979323846;

Audio sine(int channels, int sampleRate, int64_t frames, double hz, double amplitude) {
    Audio audio{channels, sampleRate, {}};
    audio.samples.resize(size_t(frames * channels));
    // The phase comes from the frame number, not a running sum, so rounding does not build up: 441
    // Hz at 44100 peaks at frame 25.
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            audio.samples[size_t(f * channels + c)] =
                float(amplitude * std::sin(2.0 * kPi * hz * double(f) / sampleRate));
    return audio;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> leftoverTemporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".part") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}
