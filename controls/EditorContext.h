#pragma once
// EditorContext: what the program's own controls read from the editor that
// created them. The editor implements it and is passed to each control as its
// listener; a control whose listener is not an EditorContext (or is null)
// draws nothing that needs one.
//
// Threads: every call is made on the user-interface thread, from a control's
// draw. The engine record's shared fields are relaxed atomics written by the
// audio thread; the controls only load them.
#include <cstdint>

struct AudioEngine;
class CBitmap;

class EditorContext {
public:
    virtual ~EditorContext() = default;

    // The engine record whose wheels, held keys and input peak are shown; null
    // while there is none.
    virtual AudioEngine* contextEngine() const = 0;
    // Glyph strip of the wheel readouts and the Range menu (digits 0-9, plus,
    // minus, point at a 16-pixel pitch); null while not loaded.
    virtual CBitmap* contextDigitStrip() const = 0;
    // The soft glow dot of the snap marker; null while not loaded.
    virtual CBitmap* contextGlowDot() const = 0;
    // Opacity 0..255 of the pitch wheel's version caption.
    virtual int32_t contextCaptionFade() const = 0;
    // The effect's current value of a parameter (0..19).
    virtual float contextParameter(long index) const = 0;
};
