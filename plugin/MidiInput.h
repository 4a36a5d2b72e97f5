#pragma once
// Decoding of one MIDI message from the host's event list into what the
// effect does with it. All sixteen channels act alike. Pure; any thread.

#include <cstdint>

enum class MidiAction : uint8_t { ignore, noteOn, noteOff, pitchBend };

struct MidiCommand {
    MidiAction action = MidiAction::ignore;
    int32_t note = 0;        // 0..127 for noteOn/noteOff
    float bendValue = 0.0f;  // parameter 0's new value for pitchBend
};

// The pitch-bend scale: single-precision 1/32767.
constexpr float kPitchBendScale = 3.0518509e-05f;

// data: status, data 1, data 2. Note-on with velocity 0 is a note-off;
// pitch bend combines the bytes as data 2 * 256 + data 1 (a shift by 8).
MidiCommand decodeMidi(const uint8_t data[3]);
