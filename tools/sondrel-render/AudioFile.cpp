#include "tools/sondrel-render/AudioFile.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/sondrel-render/RenderError.h"

AudioFileReader::AudioFileReader(const std::string& path) : path_(path) {
    // libsndfile's own message for a missing file is vague; say what is wrong first.
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
        std::fclose(probe);
    } else {
        throw RenderError(ExitCode::input, "cannot read " + path + ": " + std::strerror(errno));
    }
    SF_INFO info = {};
    file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (file_ == nullptr)
        throw RenderError(ExitCode::input, "cannot read " + path + ": " + sf_strerror(nullptr));
    channels_ = info.channels;
    sampleRate_ = info.samplerate;
    frames_ = info.frames;
    if (channels_ != 1 && channels_ != 2) {
        sf_close(file_);
        file_ = nullptr;
        throw RenderError(ExitCode::input, path + " has " + std::to_string(channels_) +
                                               " channels; only mono and stereo files can be rendered");
    }
    if (sampleRate_ <= 0 || frames_ < 0) {
        sf_close(file_);
        file_ = nullptr;
        throw RenderError(ExitCode::input, path + " has no usable sample rate or length");
    }
}

AudioFileReader::~AudioFileReader() {
    if (file_ != nullptr)
        sf_close(file_);
}

int64_t AudioFileReader::read(float* interleaved, int64_t count) {
    sf_count_t got = sf_readf_float(file_, interleaved, count);
    if (got < 0 || (got < count && sf_error(file_) != SF_ERR_NO_ERROR))
        throw RenderError(ExitCode::input, "cannot read " + path_ + ": " + sf_strerror(file_));
    return got;
}

AudioFileWriter::AudioFileWriter(const std::string& path, const std::string& shownPath, int channels,
                                 int sampleRate, SampleFormat format)
    : shownPath_(shownPath) {
    SF_INFO info = {};
    info.channels = channels;
    info.samplerate = sampleRate;
    int subtype = format == SampleFormat::pcm16 ? SF_FORMAT_PCM_16
                  : format == SampleFormat::pcm24 ? SF_FORMAT_PCM_24
                                                  : SF_FORMAT_FLOAT;
    info.format = SF_FORMAT_WAV | subtype;
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr)
        throw RenderError(ExitCode::output, "cannot write " + shownPath + ": " + sf_strerror(nullptr));
    // Integer output saturates instead of wrapping round.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioFileWriter::~AudioFileWriter() {
    if (file_ != nullptr)
        sf_close(file_);
}

void AudioFileWriter::write(const float* interleaved, int64_t count) {
    if (count > 0 && sf_writef_float(file_, interleaved, count) != count)
        throw RenderError(ExitCode::output, "cannot write " + shownPath_ + ": " + sf_strerror(file_));
}

void AudioFileWriter::close() {
    if (file_ == nullptr)
        return;
    sf_write_sync(file_);
    int error = sf_close(file_);
    file_ = nullptr;
    if (error != 0)
        throw RenderError(ExitCode::output, "cannot write " + shownPath_ + ": " + sf_error_number(error));
}
