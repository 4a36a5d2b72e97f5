#pragma once
// One entry of the engine's eight-entry MIDI voice list. Written by note-on/off
// (processEvents, audio thread) and advanced by the block loop; the shifter bank
// reads gain and semitoneOffset and clears restartPending.

#include <cstdint>

#include "shifter/ShifterBank.h"

struct MidiVoice {
    uint8_t restartPending = 0; // set by note-on; the bank restarts voice slot j and clears it
    float gain = 0.0f;          // at most 1.0; negative counts as silence
    float gainRate = 0.0f;      // +0.01 rising, 0 steady, -0.01 falling (per sample)
    int32_t key = 0;            // MIDI note - 36
    float semitoneOffset = 0.0f; // transposition of this voice, added to both shifts
};

constexpr int kMaxVoices = kBankVoices; // one shifter voice per entry
