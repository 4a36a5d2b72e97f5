#pragma once
// The MIDI events of one render: short channel messages placed on the input's
// sample clock, in the order they are sent to the plug-in.

#include <cstdint>
#include <vector>

#include "tools/sondrel-render/CommandLine.h"

struct TimedMidiMessage {
    double seconds = 0.0;
    uint8_t bytes[3] = {0, 0, 0}; // status (with channel), data 1, data 2
};

struct ScheduledMidiEvent {
    int64_t frame = 0;   // sample frame of the input at which it takes effect
    uint8_t bytes[3] = {0, 0, 0};
};

// Note-on (velocity 100) at START and note-off at END on channel 1 for each note.
std::vector<TimedMidiMessage> notesToMessages(const std::vector<PlayedNote>& notes);

// Frames at the given rate, rounded to the nearest frame, sorted by frame.
// At one frame, note-offs go first (so a note repeated at the moment it ends
// is not cut by its own release); otherwise the given order is kept.
std::vector<ScheduledMidiEvent> scheduleMidi(const std::vector<TimedMidiMessage>& messages, double sampleRate);
