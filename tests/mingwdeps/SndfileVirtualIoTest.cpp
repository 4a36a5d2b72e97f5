// libsndfile: sound files are written to and read back from memory through the
// virtual I/O interface, in the sample formats the offline host uses.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Writes random stereo samples with libsndfile into a MemoryFile, then opens the same bytes again
// and compares what comes back. libsndfile reaches the memory through the callbacks that memoryIo
// lists and passes them the MemoryFile as their user pointer, so the object must outlive the open
// handle. The callbacks share one position for reading and writing alike, which the test rewinds
// between closing the writer and opening the reader.
constexpr std::uint32_t kSeed = 441;

// A growable file in memory behind SF_VIRTUAL_IO.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    // May lie beyond the end after a seek: read then gives 0 bytes and write fills the gap with
    // zeros.
    sf_count_t position = 0;

    static MemoryFile& of(void* user) { return *static_cast<MemoryFile*>(user); }

    static sf_count_t length(void* user) { return static_cast<sf_count_t>(of(user).bytes.size()); }
    static sf_count_t seek(sf_count_t offset, int whence, void* user) {
        MemoryFile& f = of(user);
        const sf_count_t base = whence == SEEK_CUR ? f.position
                              : whence == SEEK_END ? static_cast<sf_count_t>(f.bytes.size())
                                                   : 0;
        // Refuses a target before the start and leaves position as it was; SEEK_END with -4 in 100
        // bytes gives 96.
        if (base + offset < 0) return -1;
        f.position = base + offset;
        return f.position;
    }
    static sf_count_t read(void* dst, sf_count_t count, void* user) {
        MemoryFile& f = of(user);
        // At position 90 of 100, a request for 20 yields 10; at 120 the difference is -20 and max
        // makes it 0.
        const sf_count_t available = std::max<sf_count_t>(0, static_cast<sf_count_t>(f.bytes.size()) - f.position);
        const sf_count_t n = std::min(count, available);
        if (n > 0) std::memcpy(dst, f.bytes.data() + f.position, static_cast<std::size_t>(n));
        f.position += n;
        return n;
    }
    static sf_count_t write(const void* src, sf_count_t count, void* user) {
        MemoryFile& f = of(user);
        const std::size_t end = static_cast<std::size_t>(f.position + count);
        // Grows but never shrinks, so rewriting a header at the start keeps the audio behind it.
        if (end > f.bytes.size()) f.bytes.resize(end);
        std::memcpy(f.bytes.data() + f.position, src, static_cast<std::size_t>(count));
        f.position += count;
        return count;
    }
    static sf_count_t tell(void* user) { return of(user).position; }
};

// The initialiser is positional, so the order has to match the struct's: length, seek, read,
// write, tell.
SF_VIRTUAL_IO memoryIo() { return {MemoryFile::length, MemoryFile::seek, MemoryFile::read, MemoryFile::write, MemoryFile::tell}; }

} // namespace

TEST(Sndfile, FilesSurviveAWriteAndReadThroughMemory) {
    struct Case {
        const char* name;
        int format;
        const char* magic;  // first four bytes
        const char* kind;   // bytes 8..11
        double tolerance;   // float -> integer scales by 2^(n-1)-1, back by 2^(n-1): up to ~1.5 steps
    };
    // The divisors are 2^15 and 2^23, so the tolerance is two integer steps; float samples are
    // stored as they are and must match exactly.
    const Case cases[] = {
        {"WAV 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "RIFF", "WAVE", 2.0 / 32768},
        {"WAV 24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "RIFF", "WAVE", 2.0 / 8388608},
        {"WAV float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "RIFF", "WAVE", 0.0},
        {"AIFF 16-bit (big-endian)", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "FORM", "AIFF", 2.0 / 32768},
    };
    constexpr int channels = 2, rate = 44100, frames = 441;

    std::mt19937 rng(kSeed);
    // Staying within 0.9 of full scale keeps the integer formats from clipping.
    std::uniform_real_distribution<float> sample(-0.9f, 0.9f);
    std::vector<float> written(channels * frames);
    for (float& s : written) s = sample(rng);

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(kSeed));
        MemoryFile file;
        SF_VIRTUAL_IO io = memoryIo();

        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = c.format;
        ASSERT_TRUE(sf_format_check(&info));
        SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
        ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(sf_writef_float(out, written.data(), frames), frames);
        // Closing completes the header, so the bytes are examined after it.
        ASSERT_EQ(sf_close(out), 0);

        ASSERT_GT(file.bytes.size(), 12u);
        EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.begin() + 4), c.magic);
        EXPECT_EQ(std::string(file.bytes.begin() + 8, file.bytes.begin() + 12), c.kind);

        file.position = 0;
        SF_INFO readInfo{};
        SNDFILE* in = sf_open_virtual(&io, SFM_READ, &readInfo, &file);
        ASSERT_NE(in, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(readInfo.samplerate, rate);
        EXPECT_EQ(readInfo.channels, channels);
        EXPECT_EQ(readInfo.frames, frames);
        EXPECT_EQ(readInfo.format, c.format);

        // One frame more than was written, as the read asks for 442 frames; 123 is outside the
        // sample range, so a sample left unfilled fails the comparison.
        std::vector<float> back(written.size() + channels, 123.0f);
        EXPECT_EQ(sf_readf_float(in, back.data(), frames + 1), frames) << "read past the end";
        for (std::size_t i = 0; i < written.size(); ++i)
            ASSERT_NEAR(back[i], written[i], c.tolerance) << "sample " << i;
        EXPECT_EQ(sf_readf_float(in, back.data(), 1), 0);
        sf_close(in);
    }
}

TEST(Sndfile, NonAudioDataIsRejected) {
    MemoryFile file;
    file.bytes.assign(256, 0x33);
    std::memcpy(file.bytes.data(), "RIFF\x10\0\0\0WAVEjunk", 16); // a WAV header with nothing valid behind it
    SF_VIRTUAL_IO io = memoryIo();
    SF_INFO info{};
    SNDFILE* in = sf_open_virtual(&io, SFM_READ, &info, &file);
    EXPECT_EQ(in, nullptr);
    // EXPECT_EQ carries on after a failure, so a handle opened by mistake is still closed.
    if (in) sf_close(in);
    EXPECT_NE(sf_error(nullptr), SF_ERR_NO_ERROR);
}
