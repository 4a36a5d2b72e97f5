#include "plugin/PendingMidi.h"

int PendingMidi::oldest(MidiAction action) const {
    for (int i = 0; i < count; ++i)
        if (entries[i].action == action)
            return i;
    return -1;
}

void PendingMidi::push(const MidiCommand& command) {
    if (command.action == MidiAction::pitchBend) {
        // Only the last bend counts (it is a parameter value applied at block start).
        const int bend = oldest(MidiAction::pitchBend);
        if (bend >= 0) {
            entries[bend] = command;
            return;
        }
    }
    if (count == kCapacity) {
        // Full: the oldest note-on makes room (that note then never sounds).
        // With no note-on waiting, the entries are note-offs and at most one
        // bend, so some note has two note-offs (there are 128 notes): the
        // earlier of them changes nothing and goes.
        int drop = oldest(MidiAction::noteOn);
        bool releasedLater[128] = {};
        for (int i = count - 1; drop < 0 && i >= 0; --i) {
            if (entries[i].action != MidiAction::noteOff)
                continue;
            const int note = entries[i].note & 0x7F;
            if (releasedLater[note])
                drop = i;
            releasedLater[note] = true;
        }
        if (drop < 0)
            return; // cannot happen: see above
        for (int i = drop + 1; i < count; ++i)
            entries[i - 1] = entries[i];
        --count;
    }
    entries[count++] = command;
}
