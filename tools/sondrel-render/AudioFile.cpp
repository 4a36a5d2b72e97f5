/*
 * Reads and writes audio as interleaved float frames on top of libsndfile. Opening for reading
 * settles everything the caller may ask later: the layout, the frames present, the frames the
 * header promised and the nearest output format; after that, reads just advance through the file.
 * Writing counts out-of-range samples before handing frames on, and ends with an explicit close,
 * which is where late write errors surface. Both sides own one libsndfile handle, and a null
 * handle means there is nothing left to close.
 */
#include "tools/sondrel-render/AudioFile.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/sondrel-render/RenderError.h"

namespace {

// The bytes are widened before shifting, since a byte of 128 or more shifted by 24 would overflow
// a signed int. Bytes 10 02 00 00 (hex) give 528.
uint32_t littleEndian32(const unsigned char* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// For a RIFF WAVE file whose data chunk claims more bytes than follow it: the
// frames the chunk claims. -1 for any other file (libsndfile itself reads
// only the frames present and says nothing).
int64_t claimedWavFrames(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return -1;
    // Stays -1 on every path that finds no shortfall.
    int64_t claimed = -1;
    unsigned char header[12];
    std::fseek(file, 0, SEEK_END);
    const long long fileSize = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (std::fread(header, 1, 12, file) == 12 && std::memcmp(header, "RIFF", 4) == 0 &&
        std::memcmp(header + 8, "WAVE", 4) == 0) {
        long long at = 12;
        uint32_t blockAlign = 0;
        unsigned char chunk[8];
        // Seeking to the chunk start on each turn makes it irrelevant how much of the previous
        // chunk's body was read.
        while (at + 8 <= fileSize && std::fseek(file, long(at), SEEK_SET) == 0 && std::fread(chunk, 1, 8, file) == 8) {
            const uint32_t size = littleEndian32(chunk + 4);
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                unsigned char format[16];
                // Bytes 12 and 13 of the format body hold the size of one frame across its
                // channels, 4 for 16-bit stereo.
                if (size >= 16 && std::fread(format, 1, 16, file) == 16)
                    blockAlign = uint32_t(format[12]) | uint32_t(format[13]) << 8;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                // 0xFFFFFFFF marks a stream written without its length.
                if (blockAlign > 0 && size != 0xFFFFFFFFu && at + 8 + (long long)size > fileSize)
                    claimed = int64_t(size / blockAlign);
                break;
            }
            // RIFF chunks are padded to an even length and the pad byte is not in the size: a
            // 5-byte chunk moves on by 8 + 5 + 1 = 14.
            at += 8 + (long long)size + (size & 1);
        }
    }
    std::fclose(file);
    return claimed;
}

} // namespace

AudioFileReader::AudioFileReader(const std::string& path) : path_(path) {
    // libsndfile's own message for a missing file is vague; say what is wrong first.
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
        std::fclose(probe);
    } else {
        throw RenderError(ExitCode::input, "cannot read " + path + ": " + std::strerror(errno));
    }
    // libsndfile expects the format field to be zero when it opens a file for reading.
    SF_INFO info = {};
    file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (file_ == nullptr)
        throw RenderError(ExitCode::input, "cannot read " + path + ": " + sf_strerror(nullptr));
    channels_ = info.channels;
    sampleRate_ = info.samplerate;
    frames_ = info.frames;
    if (channels_ != 1 && channels_ != 2) {
        // The destructor does not run when a constructor throws, so the handle has to be closed
        // here.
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
    const int64_t claimed = claimedWavFrames(path);
    // A result of -1 loses this comparison, so the declared length is never below the frames
    // present.
    declaredFrames_ = claimed > frames_ ? claimed : frames_;
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
        format_ = SampleFormat::pcm16;
        break;
    case SF_FORMAT_PCM_24:
        format_ = SampleFormat::pcm24;
        break;
    default:
        format_ = SampleFormat::float32; // float, double, 32-bit integers, compressed formats
        break;
    }
}

AudioFileReader::~AudioFileReader() {
    if (file_ != nullptr)
        sf_close(file_);
}

// A short read counts as the end of the file unless libsndfile also reports an error, which is
// what tells the two apart.
int64_t AudioFileReader::read(float* interleaved, int64_t count) {
    sf_count_t got = sf_readf_float(file_, interleaved, count);
    if (got < 0 || (got < count && sf_error(file_) != SF_ERR_NO_ERROR))
        throw RenderError(ExitCode::input, "cannot read " + path_ + ": " + sf_strerror(file_));
    return got;
}

// The file is created at `path`, while error messages name `shownPath`, so the two may differ.
AudioFileWriter::AudioFileWriter(const std::string& path, const std::string& shownPath, int channels,
                                 int sampleRate, SampleFormat format)
    : shownPath_(shownPath), integer_(format != SampleFormat::float32), channels_(channels) {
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

// Closes without reporting a failure; call close() first to learn of one.
AudioFileWriter::~AudioFileWriter() {
    if (file_ != nullptr)
        sf_close(file_);
}

// `count` is in frames, so the scan covers count * channels_ samples. Exactly 1.0 or -1.0 is not
// counted: 1.5, -1.0, 0.2 adds one.
void AudioFileWriter::write(const float* interleaved, int64_t count) {
    if (integer_)
        for (int64_t i = 0; i < count * channels_; ++i)
            if (interleaved[i] > 1.0f || interleaved[i] < -1.0f)
                ++clipped_;
    if (count > 0 && sf_writef_float(file_, interleaved, count) != count)
        throw RenderError(ExitCode::output, "cannot write " + shownPath_ + ": " + sf_strerror(file_));
}

// A second call does nothing.
void AudioFileWriter::close() {
    if (file_ == nullptr)
        return;
    sf_write_sync(file_);
    int error = sf_close(file_);
    // Cleared before the throw so that the destructor cannot close the handle twice. With the
    // handle gone, the message comes from the error number.
    file_ = nullptr;
    if (error != 0)
        throw RenderError(ExitCode::output, "cannot write " + shownPath_ + ": " + sf_error_number(error));
}
