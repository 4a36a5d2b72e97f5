/*
 * Turns notes into on and off message pairs, left in note order, and then places timed messages on
 * the sample clock, where scheduleMidi alone does the sorting.
 */
#include "tools/sondrel-render/MidiEvents.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kVelocity = 100;

bool isNoteOff(const uint8_t* bytes) {
    uint8_t status = bytes[0] & 0xf0;
    // A note-on with velocity 0 counts as a release by MIDI convention, so 0x93 60 0 sorts like
    // 0x83 60 0.
    return status == kNoteOff || (status == kNoteOn && bytes[2] == 0);
}

} // namespace

std::vector<TimedMidiMessage> notesToMessages(const std::vector<PlayedNote>& notes) {
    std::vector<TimedMidiMessage> messages;
    for (const PlayedNote& n : notes) {
        uint8_t key = uint8_t(n.note & 0x7f);
        messages.push_back({n.start, {kNoteOn, key, kVelocity}});
        messages.push_back({n.end, {kNoteOff, key, 0}});
    }
    return messages;
}

std::vector<ScheduledMidiEvent> scheduleMidi(const std::vector<TimedMidiMessage>& messages, double sampleRate) {
    struct Entry {
        ScheduledMidiEvent event;
        size_t order;
    };
    std::vector<Entry> entries;
    entries.reserve(messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        double frame = std::round(messages[i].seconds * sampleRate);
        // The negated test also catches NaN, which fails every ordered comparison, and sends it to
        // frame 0 along with negative times.
        if (!(frame >= 0.0))
            frame = 0.0;
        // Stays below the int64_t maximum of about 9.22e18, beyond which the cast would be
        // undefined.
        if (frame > 9.0e18)
            frame = 9.0e18;
        ScheduledMidiEvent e;
        e.frame = int64_t(frame);
        std::copy(std::begin(messages[i].bytes), std::end(messages[i].bytes), e.bytes);
        entries.push_back({e, i});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.event.frame != b.event.frame)
            return a.event.frame < b.event.frame;
        return isNoteOff(a.event.bytes) && !isNoteOff(b.event.bytes);
    });
    std::vector<ScheduledMidiEvent> events;
    events.reserve(entries.size());
    for (const Entry& e : entries)
        events.push_back(e.event);
    return events;
}
