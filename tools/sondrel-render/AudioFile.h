#pragma once
// Audio files through libsndfile: any format it reads in, WAV out.
// Frames are interleaved 32-bit floats; failures throw RenderError with a
// one-line message (input for reading, output for writing).
//
// A WAV file cut short (its data chunk promises more than the file holds)
// still opens, with the frames present; declaredFrames() tells what its header
// promised, so the caller can say so. An integer output saturates at full
// scale, and the writer counts the samples it had to clip.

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
    int64_t frames() const { return frames_; }        // frames present
    int64_t declaredFrames() const { return declaredFrames_; } // what the header promises
    SampleFormat sampleFormat() const { return format_; } // nearest format the writer offers

    // Reads up to `count` frames into `interleaved`; returns how many were read (0 at the end).
    int64_t read(float* interleaved, int64_t count);

private:
    std::string path_;
    sf_private_tag* file_ = nullptr;
    int channels_ = 0;
    int sampleRate_ = 0;
    int64_t frames_ = 0;
    int64_t declaredFrames_ = 0;
    SampleFormat format_ = SampleFormat::float32;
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

    // Samples beyond full scale (|x| > 1) written to an integer format, which
    // stores them at full scale. Always 0 for float.
    int64_t clippedSamples() const { return clipped_; }

private:
    std::string shownPath_;
    bool integer_ = false;
    int64_t clipped_ = 0;
    int channels_ = 1;
    sf_private_tag* file_ = nullptr;
};
