/*
 * Reads a MIDI file in two stages. The first walks the chunks and has readTrack collect events and
 * tempo changes in ticks. The second sorts both lists and converts ticks to seconds, which has to
 * wait because a tempo found in a later track can change the timing of events already read. Cursor
 * does the bounds checking for the walk, and a failure at any point returns a result with an error
 * and no messages.
 */
#include "tools/sondrel-render/MidiFile.h"

#include <algorithm>
#include <map>

namespace {

constexpr uint32_t kDefaultTempo = 500000; // microseconds per quarter note (120 bpm)

struct TrackEvent {
    uint64_t tick;
    size_t track;
    size_t order;
    uint8_t bytes[3];
};

struct TempoChange {
    uint64_t tick;
    uint32_t microsecondsPerQuarter;
};

class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool atEnd() const { return pos_ >= size_; }
    size_t left() const { return size_ - pos_; }
    bool byte(uint8_t& out) {
        if (pos_ >= size_)
            return false;
        out = data_[pos_++];
        return true;
    }
    bool peek(uint8_t& out) const {
        if (pos_ >= size_)
            return false;
        out = data_[pos_];
        return true;
    }
    bool skip(size_t count) {
        // Compared with what is left rather than by adding to pos_, so a huge count cannot wrap
        // around.
        if (count > left())
            return false;
        pos_ += count;
        return true;
    }
    // Variable-length quantity: at most four bytes, seven bits each.
    bool varLength(uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!byte(b))
                return false;
            // The first byte is the most significant: 0x81 0x48 gives 1 * 128 + 72 = 200.
            out = out << 7 | (b & 0x7f);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    const uint8_t* here() const { return data_ + pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Reads count bytes without a bounds check, so the caller must know they are there; more than four
// would push the first ones out of v.
uint32_t bigEndian(const uint8_t* p, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v = v << 8 | p[i];
    return v;
}

int dataBytesOf(uint8_t status) {
    switch (status & 0xf0) {
    // Program change and channel pressure carry one data byte; reading two would take the next
    // delta time for data.
    case 0xc0:
    case 0xd0: return 1;
    default: return 2;
    }
}

// Takes the cursor by value, so the caller's position does not move and the chunk's announced
// length decides where the next one starts.
bool readTrack(Cursor track, size_t trackIndex, std::vector<TrackEvent>& events, std::vector<TempoChange>& tempos,
               std::string& error) {
    uint64_t tick = 0;
    uint8_t runningStatus = 0;
    size_t order = 0;
    auto fail = [&](const char* what) {
        error = "track " + std::to_string(trackIndex + 1) + ": " + what;
        return false;
    };
    while (!track.atEnd()) {
        uint32_t delta;
        if (!track.varLength(delta))
            return fail("truncated or overlong delta time");
        tick += delta;
        uint8_t status;
        // Only peeked at, because under running status this byte is already the first data byte
        // and must be left for the loop below.
        if (!track.peek(status))
            return fail("truncated event");
        if (status & 0x80) {
            track.skip(1);
        } else if (runningStatus != 0) {
            status = runningStatus;
        } else {
            return fail("data byte without a status");
        }

        if (status == 0xff) {
            uint8_t type;
            uint32_t length;
            if (!track.byte(type) || !track.varLength(length) || length > track.left())
                return fail("truncated meta event");
            if (type == 0x51 && length == 3)
                tempos.push_back({tick, bigEndian(track.here(), 3)});
            track.skip(length);
            if (type == 0x2f)
                return true; // end of track
            continue;
        }
        if (status == 0xf0 || status == 0xf7) {
            uint32_t length;
            if (!track.varLength(length) || !track.skip(length))
                return fail("truncated system exclusive event");
            // A later data byte without its own status then fails instead of being read as part of
            // an older channel message.
            runningStatus = 0;
            continue;
        }
        if (status >= 0xf0)
            return fail("system message that a MIDI file cannot hold");

        runningStatus = status;
        uint8_t data[2] = {0, 0};
        for (int i = 0; i < dataBytesOf(status); ++i) {
            if (!track.byte(data[i]))
                return fail("truncated channel message");
            if (data[i] & 0x80)
                return fail("status byte inside a channel message");
        }
        uint8_t kind = status & 0xf0;
        // Other channel messages are still parsed in full above, to keep the cursor aligned on the
        // next delta time.
        if (kind == 0x80 || kind == 0x90 || kind == 0xe0)
            events.push_back({tick, trackIndex, order++, {status, data[0], data[1]}});
    }
    return true; // a missing end-of-track event is tolerated
}

MidiFileResult midiFailure(std::string message) {
    MidiFileResult result;
    result.error = std::move(message);
    return result;
}

} // namespace

MidiFileResult readMidiFile(const uint8_t* data, size_t size) {
    MidiFileResult result;
    // A null pointer then fails the size check below before any byte is read.
    if (data == nullptr)
        size = 0;
    Cursor file(data, size);
    if (size < 14 || bigEndian(data, 4) != 0x4d546864) // "MThd"
        return midiFailure("not a Standard MIDI File (no MThd header)");
    uint32_t headerLength = bigEndian(data + 4, 4);
    // size is at least 14 here, so size - 8 cannot wrap; a header longer than 6 bytes is accepted
    // and its extra bytes skipped.
    if (headerLength < 6 || headerLength > size - 8)
        return midiFailure("bad MIDI file header length");
    uint32_t format = bigEndian(data + 8, 2);
    uint32_t trackCount = bigEndian(data + 10, 2);
    uint32_t division = bigEndian(data + 12, 2);
    if (format > 2)
        return midiFailure("unknown MIDI file format " + std::to_string(format));
    if (division == 0)
        return midiFailure("MIDI file has a time division of 0");
    file.skip(8 + headerLength);

    std::vector<TrackEvent> events;
    std::vector<TempoChange> tempos;
    size_t tracksRead = 0;
    // Chunks of other types do not count as tracks, and bytes after the last announced track are
    // left unread.
    while (tracksRead < trackCount && file.left() >= 8) {
        const uint8_t* header = file.here();
        uint32_t length = bigEndian(header + 4, 4);
        file.skip(8);
        if (length > file.left())
            return midiFailure("truncated MIDI track (" + std::to_string(length) + " bytes announced, " +
                                  std::to_string(file.left()) + " left)");
        if (bigEndian(header, 4) == 0x4d54726b) { // "MTrk"; other chunk types are skipped
            std::string error;
            if (!readTrack(Cursor(file.here(), length), tracksRead, events, tempos, error))
                return midiFailure(error);
            ++tracksRead;
        }
        file.skip(length);
    }
    if (tracksRead < trackCount)
        return midiFailure("truncated MIDI file: " + std::to_string(tracksRead) + " of " +
                              std::to_string(trackCount) + " tracks found");

    // Seconds per tick, piecewise along the tempo map.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    std::stable_sort(events.begin(), events.end(), [](const TrackEvent& a, const TrackEvent& b) {
        if (a.tick != b.tick)
            return a.tick < b.tick;
        if (a.track != b.track)
            return a.track < b.track;
        return a.order < b.order;
    });
    bool smpte = division & 0x8000;
    double smpteTickSeconds = 0.0;
    if (smpte) {
        // The high byte is the frame rate as a negative number: 0xe728 gives 25 frames of 40
        // ticks, so 1 ms a tick.
        int framesPerSecond = -int(int8_t(division >> 8));
        int ticksPerFrame = int(division & 0xff);
        if (framesPerSecond <= 0 || ticksPerFrame == 0)
            return midiFailure("bad SMPTE time division in MIDI file");
        double rate = framesPerSecond == 29 ? 29.97 : framesPerSecond;
        smpteTickSeconds = 1.0 / (rate * ticksPerFrame);
    }
    size_t nextTempo = 0;
    uint64_t segmentTick = 0;
    double segmentSeconds = 0.0;
    double tickSeconds = kDefaultTempo * 1e-6 / division;
    for (const TrackEvent& e : events) {
        double seconds;
        if (smpte) {
            seconds = double(e.tick) * smpteTickSeconds;
        } else {
            // Each tempo change closes a segment at the old rate. With division 480 and a change
            // to 250000 at tick 480, an event at tick 960 falls at 0.5 + 480 * 0.25 / 480 = 0.75
            // s. Of several changes at one tick the last read wins, as the segments between them
            // span zero ticks.
            while (nextTempo < tempos.size() && tempos[nextTempo].tick <= e.tick) {
                segmentSeconds += double(tempos[nextTempo].tick - segmentTick) * tickSeconds;
                segmentTick = tempos[nextTempo].tick;
                tickSeconds = tempos[nextTempo].microsecondsPerQuarter * 1e-6 / division;
                ++nextTempo;
            }
            seconds = segmentSeconds + double(e.tick - segmentTick) * tickSeconds;
        }
        TimedMidiMessage m;
        m.seconds = seconds;
        std::copy(std::begin(e.bytes), std::end(e.bytes), m.bytes);
        result.messages.push_back(m);
    }
    result.ok = true;
    return result;
}
