#pragma once
// MIDI that met a shifter rebuild waits here, in order, for the next block.
// When it is full, a note-off is never lost (its voice would sound on): the
// oldest note-on makes room, or else an earlier note-off that a later one
// repeats. Pitch bends share one entry, since only the last one counts.
// Fixed storage, no allocation; audio thread only.
#include "plugin/MidiInput.h"

class PendingMidi {
public:
    static constexpr int kCapacity = 256;

    void push(const MidiCommand& command);
    int size() const { return count; }
    const MidiCommand& operator[](int i) const { return entries[i]; }
    void clear() { count = 0; }

private:
    int oldest(MidiAction action) const;

    MidiCommand entries[kCapacity];
    int count = 0;
};
