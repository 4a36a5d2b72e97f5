#pragma once
// Standard MIDI Files (formats 0, 1 and 2) read into timed messages: note-on,
// note-off and pitch bend on any channel, placed in seconds through the file's
// tempo map (tempo events of every track apply to all tracks) or its SMPTE
// time base. Other messages, meta events and system exclusive data are
// skipped. Running status is honoured.
//
// Pure function over the file's bytes: never reads past them, no exceptions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sondrel-render/MidiEvents.h"

struct MidiFileResult {
    bool ok = false;
    std::vector<TimedMidiMessage> messages; // in time order; equal times in track order
    std::string error;                      // one line, when !ok
};

MidiFileResult readMidiFile(const uint8_t* data, size_t size);
