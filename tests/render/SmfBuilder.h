/*
 * Events are appended to a track's byte buffer as a variable-length delta time followed by the raw
 * bytes, and the calls chain. Once the tracks are filled, buildSmf writes the header chunk and
 * wraps the buffers in track chunks whose lengths come from the buffer sizes. No end-of-track
 * event is added by itself, so a track must call end() last.
 */
#pragma once
// Builds small Standard MIDI Files in memory for tests.

#include <cstdint>
#include <initializer_list>
#include <vector>

class SmfTrack {
public:
    // Delta time in ticks, then the raw event bytes (status may be omitted for running status).
    SmfTrack& event(uint32_t delta, std::initializer_list<uint8_t> bytes) {
        varLength(delta);
        data.insert(data.end(), bytes);
        return *this;
    }
    SmfTrack& tempo(uint32_t delta, uint32_t microsecondsPerQuarter) {
        return event(delta, {0xff, 0x51, 0x03, uint8_t(microsecondsPerQuarter >> 16),
                             uint8_t(microsecondsPerQuarter >> 8), uint8_t(microsecondsPerQuarter)});
    }
    SmfTrack& end(uint32_t delta = 0) { return event(delta, {0xff, 0x2f, 0x00}); }

    // Groups of seven bits are collected lowest first and written highest first, with the top bit
    // set on all but the last byte: 480 gives 0x60 and 0x03 and is written 0x83 0x60. Zero still
    // yields one byte.
    void varLength(uint32_t v) {
        uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = uint8_t(v & 0x7f);
            v >>= 7;
        } while (v != 0);
        while (n-- > 0)
            data.push_back(uint8_t(groups[n] | (n > 0 ? 0x80 : 0)));
    }

    std::vector<uint8_t> data;
};

inline void appendBigEndian(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

inline std::vector<uint8_t> buildSmf(uint16_t format, uint16_t division, const std::vector<SmfTrack>& tracks) {
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
    appendBigEndian(file, 6, 4);
    appendBigEndian(file, format, 2);
    appendBigEndian(file, uint32_t(tracks.size()), 2);
    appendBigEndian(file, division, 2);
    for (const SmfTrack& t : tracks) {
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        appendBigEndian(file, uint32_t(t.data.size()), 4);
        file.insert(file.end(), t.data.begin(), t.data.end());
    }
    return file;
}
