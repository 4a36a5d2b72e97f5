#pragma once
// A Sondrel-specific host request: draw the editor's whole panel into the
// caller's pixel buffer, without a window. Tools that load the module through
// its entry point (the offline renderer, the tests) send
//
//   dispatcher(effect, effVendorSpecific, kEditorSnapshotIndex, kEditorSnapshotValue, &snapshot, 0.0f)
//
// The plug-in opens its editor on a headless frame, with the current
// parameters and the engine's current state (so audio processed before, MIDI
// keys held and the input peak all show), runs the window's first idle and
// then `idlePeriods` further idles 40 ms apart (each a step of the lamp's
// decay and of the caption's fade), copies the picture and closes the editor
// again. The answer is 1 when the pixels were written, 0 when the request was
// refused: a wrong record size, the editor open in a window (a host's), no
// pixel buffer or one too small. width and height are written in every case
// but the first, so a caller may ask with no buffer to learn the size.
//
// Both the index and the value must match, so another host's vendor request
// never reaches this one. Call it on the thread that would open the editor
// (the user-interface thread), not while the host processes audio: with
// kSnapshotWheelPositions the engine's published wheel positions are replaced
// for the picture and put back afterwards.
#include <cstdint>

#include "vst/VstAbi.h"

constexpr int32_t kEditorSnapshotIndex = vstFourCharCode('S', 'd', 'S', 'n');
constexpr intptr_t kEditorSnapshotValue = vstFourCharCode('P', 'a', 'n', 'l');

enum EditorSnapshotFlags : int32_t {
    // Draw the wheels at pitchPosition / formantPosition (0..1, 0.5 = no
    // shift) instead of where the engine has them.
    kSnapshotWheelPositions = 1,
    // Draw text with the kit's embedded faces only, from now on in this
    // process: pictures that do not depend on the fonts a machine has.
    kSnapshotEmbeddedFonts = 2,
};

constexpr int32_t kMaxSnapshotIdlePeriods = 1000;

struct EditorSnapshot {
    int32_t recordSize = sizeof(EditorSnapshot); // in
    int32_t width = 0;       // out: 656
    int32_t height = 0;      // out: 392
    int32_t stride = 0;      // in: bytes from one row to the next, at least 4 x width
    int32_t bufferSize = 0;  // in: bytes at pixels, at least stride x height
    int32_t idlePeriods = 0; // in: 0 .. kMaxSnapshotIdlePeriods
    int32_t flags = 0;       // in: EditorSnapshotFlags
    float pitchPosition = 0.5f;   // in, with kSnapshotWheelPositions
    float formantPosition = 0.5f; // in, with kSnapshotWheelPositions
    // in: rows top first, 4 bytes a pixel: red, green, blue, alpha (straight)
    uint8_t* pixels = nullptr;
};
