#pragma once
// Audio files through libsndfile: any format it reads in, WAV out.
// Frames are interleaved 32-bit floats; failures throw RenderError with a
// one-line message (input for reading, output for writing).

#include <cstdint>
#include <string>

#include "tools/sondrel-render/CommandLine.h"

struct sf_private_tag; // libsndfile's SNDFILE

class AudioFileReader {
public:
    explicit AudioFileReader(const std::string& path); // throws RenderError(input)
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    int channels() const { return channels_; }     // 1 or 2
    int sampleRate() const { return sampleRate_; } // frames per second
    int64_t frames() const { return frames_; }

    // Reads up to `count` frames into `interleaved`; returns how many were read (0 at the end).
    int64_t read(float* interleaved, int64_t count);

private:
    std::string path_;
    sf_private_tag* file_ = nullptr;
    int channels_ = 0;
    int sampleRate_ = 0;
    int64_t frames_ = 0;
};

class AudioFileWriter {
public:
    // Creates a WAV file at `path` (throws RenderError(output)).
    AudioFileWriter(const std::string& path, const std::string& shownPath, int channels, int sampleRate,
                    SampleFormat format);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    void write(const float* interleaved, int64_t count); // throws RenderError(output)
    void close();                                         // flushes; throws RenderError(output)

private:
    std::string shownPath_;
    sf_private_tag* file_ = nullptr;
};
