// Standard MIDI Files into timed messages, and messages onto the sample clock.
#include <gtest/gtest.h>

#include "tests/render/SmfBuilder.h"
#include "tools/sondrel-render/MidiEvents.h"
#include "tools/sondrel-render/MidiFile.h"

namespace {

MidiFileResult read(const std::vector<uint8_t>& bytes) { return readMidiFile(bytes.data(), bytes.size()); }

struct Expected {
    double seconds;
    uint8_t status, data1, data2;
};

// The size is asserted first, so an event that should have been dropped fails the test and the
// loop can index both lists. Times may differ by up to four units in the last place; bytes must
// match exactly.
void expectMessages(const MidiFileResult& r, const std::vector<Expected>& expected) {
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(r.messages[i].seconds, expected[i].seconds) << "message " << i;
        EXPECT_EQ(r.messages[i].bytes[0], expected[i].status) << "message " << i;
        EXPECT_EQ(r.messages[i].bytes[1], expected[i].data1) << "message " << i;
        EXPECT_EQ(r.messages[i].bytes[2], expected[i].data2) << "message " << i;
    }
}

} // namespace

TEST(MidiFile, TempoMapAcrossTracksRunningStatusAndSkippedEvents) {
    // 96 ticks per quarter. Track 1 holds the tempo map: 120 bpm, then 60 bpm
    // from tick 192 (1.0 s) on. Track 2 plays across the change.
    SmfTrack conductor;
    // At 500000 microseconds per quarter a tick lasts 500000/96, so tick 192 falls at 1.0 s; from
    // there on a tick takes twice as long. The name event must be passed over without a message.
    conductor.event(0, {0xff, 0x03, 0x04, 'T', 'e', 'm', 'p'}) // track name
        .tempo(0, 500000)
        .tempo(192, 1000000)
        .end();
    SmfTrack voice;
    // Deltas add up within the track, so the kept messages land on ticks 48, 96, 192, 240 and 336.
    // The two bytes 66 and 80 reuse status 0x95 from the event before. The last message falls at
    // 1.0 + 144/96 = 2.5 s.
    voice.event(48, {0x90, 60, 100})                 // 0.25 s
        .event(0, {0xf0, 0x03, 0x7e, 0x01, 0xf7})     // system exclusive: skipped, cancels running status
        .event(48, {0x95, 64, 90})                    // 0.5 s, channel 6
        .event(0, {66, 80})                           // running status
        .event(0, {0xb5, 64, 127})                    // controller: dropped
        .event(0, {0xc5, 12})                         // program change (one data byte): dropped
        .event(96, {0xe5, 0x00, 0x40})                // 1.0 s, pitch bend centre
        .event(48, {0x85, 64, 0})                     // after the change: 1.0 + 48/96 = 1.5 s
        .event(0, {0x95, 66, 0})                      // velocity 0 is kept as the plug-in's note-off
        .event(96, {0x80, 60, 0})                     // 2.5 s
        .end();
    expectMessages(read(buildSmf(1, 96, {conductor, voice})), {{0.25, 0x90, 60, 100},
                                                                {0.5, 0x95, 64, 90},
                                                                {0.5, 0x95, 66, 80},
                                                                {1.0, 0xe5, 0x00, 0x40},
                                                                {1.5, 0x85, 64, 0},
                                                                {1.5, 0x95, 66, 0},
                                                                {2.5, 0x80, 60, 0}});
}

TEST(MidiFile, SmpteTimeBaseAndSimultaneousTracks) {
    // 25 frames per second, 40 ticks per frame: one tick is a millisecond.
    uint16_t division = uint16_t((uint16_t(uint8_t(-25)) << 8) | 40);
    SmfTrack a, b;
    // Both tracks have a message at tick 500. Results are ordered by time, and at equal times the
    // message of the earlier track comes first.
    a.event(500, {0x90, 60, 1}).end();
    b.event(250, {0x91, 61, 2}).event(250, {0x91, 62, 3}).end();
    expectMessages(read(buildSmf(1, division, {a, b})),
                   {{0.25, 0x91, 61, 2}, {0.5, 0x90, 60, 1}, {0.5, 0x91, 62, 3}});
}

TEST(MidiFile, DamagedFilesAreRefusedWithAReason) {
    SmfTrack t;
    t.event(0, {0x90, 60, 100}).event(10, {0x80, 60, 0}).end();
    std::vector<uint8_t> good = buildSmf(0, 480, {t});
    // The undamaged file has to pass, or the copies made from it below could be refused for an
    // unrelated reason.
    ASSERT_TRUE(read(good).ok);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // The file header is 14 bytes long, so the last row keeps it alone: it announces one track and
    // none follows.
    std::vector<Case> cases = {
        {"empty", {}, "not a Standard MIDI File"},
        {"RIFF", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, "not a Standard MIDI File"},
        {"format 3", good, "unknown MIDI file format 3"},
        {"division 0", good, "time division of 0"},
        {"track cut short", std::vector<uint8_t>(good.begin(), good.end() - 3), "truncated MIDI track"},
        {"track missing", std::vector<uint8_t>(good.begin(), good.begin() + 14), "1 tracks found"},
    };
    // Byte 9 is the low byte of the format, and bytes 12 and 13 hold the division. The patches go
    // by position in the list, so a row added in front would shift them onto the wrong case.
    cases[2].bytes[9] = 3;
    cases[3].bytes[12] = 0, cases[3].bytes[13] = 0;

    // Sets the track's raw bytes directly so that malformed events can be written; the first byte
    // therefore belongs to a delta time, 0x00 except in the overlong case.
    auto trackOf = [](std::vector<uint8_t> events) {
        SmfTrack bad;
        bad.data = std::move(events);
        return buildSmf(0, 96, {bad});
    };
    cases.push_back({"data byte first", trackOf({0x00, 0x40, 0x40}), "data byte without a status"});
    cases.push_back({"message cut", trackOf({0x00, 0x90, 0x40}), "truncated channel message"});
    cases.push_back({"status inside message", trackOf({0x00, 0x90, 0x40, 0x90}), "status byte inside"});
    // A delta time may take at most four bytes, and here the fourth still has its continuation bit
    // set.
    cases.push_back({"delta too long", trackOf({0xff, 0xff, 0xff, 0xff, 0x7f}), "overlong delta"});
    cases.push_back({"meta cut", trackOf({0x00, 0xff, 0x51, 0x03, 0x07}), "truncated meta event"});
    cases.push_back({"sysex cut", trackOf({0x00, 0xf0, 0x05, 0x01}), "truncated system exclusive"});
    cases.push_back({"realtime byte", trackOf({0x00, 0xf8}), "cannot hold"});

    for (const Case& c : cases) {
        MidiFileResult r = read(c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": " << r.error;
    }
    EXPECT_FALSE(readMidiFile(nullptr, 10).ok);
}

TEST(MidiSchedule, RoundsToFramesAndReleasesBeforeRestarting) {
    // The same note ends and starts again at 0.5 s: the release goes first,
    // or the plug-in would end the new note at once.
    std::vector<TimedMidiMessage> messages = notesToMessages({{60, 0.5, 1.0}, {60, 0.0, 0.5}, {67, 0.00001, 0.75}});
    // At 48000 Hz, 0.00001 s is 0.48 of a frame and rounds to 0, while 0.5 s is frame 24000. The
    // notes are given out of time order, yet the events must come out sorted.
    std::vector<ScheduledMidiEvent> events = scheduleMidi(messages, 48000.0);
    const struct {
        int64_t frame;
        uint8_t status, key;
    } expected[] = {{0, 0x90, 60}, {0, 0x90, 67}, {24000, 0x80, 60}, {24000, 0x90, 60}, {36000, 0x80, 67},
                    {48000, 0x80, 60}};
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].frame, expected[i].frame) << i;
        EXPECT_EQ(events[i].bytes[0], expected[i].status) << i;
        EXPECT_EQ(events[i].bytes[1], expected[i].key) << i;
    }
    EXPECT_EQ(events[1].bytes[2], 100) << "notes play at velocity 100";
}
