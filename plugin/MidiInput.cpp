/*
 * Picks the action from the status byte's high four bits, dropping the channel; unmatched messages
 * stay ignored.
 */
#include "plugin/MidiInput.h"

MidiCommand decodeMidi(const uint8_t data[3]) {
    MidiCommand command;
    switch (data[0] & 0xF0) {
    case 0x80:
        command.action = MidiAction::noteOff;
        command.note = data[1] & 0x7F;
        break;
    case 0x90:
        command.action = (data[2] & 0x7F) != 0 ? MidiAction::noteOn : MidiAction::noteOff;
        command.note = data[1] & 0x7F;
        break;
    case 0xE0:
        command.action = MidiAction::pitchBend;
        // Centred bytes 0 and 64 give 16384 / 32767, about 0.5.
        command.bendValue = static_cast<float>(data[2] * 256 + data[1]) * kPitchBendScale;
        break;
    default:
        break; // controllers, program changes, pressure, system messages
    }
    return command;
}
