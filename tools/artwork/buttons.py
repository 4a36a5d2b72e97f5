"""Push buttons: raised satin plates, each image holding the off (or up) state above the on (or
pressed) state. A plate pressed in sits lower, with a smaller shadow and its indicator lit."""
import math

import numpy as np

import layer
import layout
import shading
import text

S = 4


def _rounded_box_distance(x, y, hw, hh, radius):
    qx, qy = np.abs(x) - (hw - radius), np.abs(y) - (hh - radius)
    outside = np.hypot(np.maximum(qx, 0.0), np.maximum(qy, 0.0))
    return outside + np.minimum(np.maximum(qx, qy), 0.0) - radius


def plate(w, h, inset, radius, pressed, base=(0.25, 0.265, 0.30), bevel=2.2):
    """A w x h image of one rounded plate inset from its edges, with its shadow."""
    x, y = shading.grid(w, h, S, w / 2.0, h / 2.0)
    hw, hh = w / 2.0 - inset, h / 2.0 - inset
    d = _rounded_box_distance(x, y, hw, hh, radius)
    lift = 1.6 if pressed else 3.0
    height = lift * shading.smoothstep(0.0, bevel, -d)
    albedo = np.array(base) * (0.82 if pressed else 1.0) * (1.0 - 0.10 * y / max(hh, 1.0))[..., None]
    rgb = shading.lit(height, S, albedo, ambient=0.50, diffuse=0.62, specular=0.25, shininess=16.0)
    cover = 1.0 - shading.smoothstep(-0.4, 0.3, d)
    drop = 0.6 if pressed else 1.4
    sd = _rounded_box_distance(x, y - drop, hw, hh, radius)
    shadow = (0.35 if pressed else 0.55) * (1.0 - shading.smoothstep(-1.0, inset + 0.2, sd))
    top = layer.from_rgb(rgb, cover)
    below = layer.from_rgb(np.zeros_like(rgb), shadow)
    return layer.downsample(top + below * (1.0 - top[..., 3:4]), S).astype(np.float32)


def _led(ctx, cx, cy, w, h, lit):
    ctx.new_path()
    ctx.rectangle(cx - w / 2, cy - h / 2, w, h)
    if lit:
        glow = layout.PALETTE["amber"]
        for grow, a in ((3.0, 0.10), (1.8, 0.18), (0.8, 0.3)):
            ctx.new_path()
            ctx.rectangle(cx - w / 2 - grow, cy - h / 2 - grow, w + 2 * grow, h + 2 * grow)
            ctx.set_source_rgba(*glow, a)
            ctx.fill()
        ctx.new_path()
        ctx.rectangle(cx - w / 2, cy - h / 2, w, h)
        ctx.set_source_rgba(*glow, 1.0)
        ctx.fill()
        ctx.new_path()
        ctx.rectangle(cx - w / 2 + 1, cy - 0.5, w - 2, 1.0)
        ctx.set_source_rgba(1.0, 0.92, 0.75, 0.9)
        ctx.fill()
    else:
        ctx.set_source_rgba(0.05, 0.05, 0.06, 1.0)
        ctx.fill()
        ctx.new_path()
        ctx.rectangle(cx - w / 2, cy + h / 2 - 0.6, w, 0.6)
        ctx.set_source_rgba(0.5, 0.5, 0.55, 0.5)
        ctx.fill()


def _stack(*states):
    return np.concatenate(states, axis=0)


def _with_drawing(base, draw):
    cv = layer.Canvas(base.shape[1], base.shape[0])
    draw(cv.ctx)
    out = base.copy()
    layer.over(out, cv.layer())
    return out


def toggle():
    """40 x 80 two-state button: off above, on (pressed in, LED lit) below."""
    states = []
    for on in (False, True):
        p = plate(40, 40, 3.0, 5.0, on)
        states.append(_with_drawing(p, lambda ctx, on=on: _led(ctx, 20.0, 12.0 + (0.6 if on else 0), 14.0, 3.0, on)))
    return _stack(*states)


def _text_button(w, h_half, texts, size):
    states = []
    for on, label in zip((False, True), texts):
        p = plate(w, h_half, 1.0, 3.0, on, base=(0.20, 0.21, 0.24), bevel=1.4)

        def draw(ctx, on=on, label=label):
            colour = (*layout.PALETTE["amber"], 1.0) if on else (*layout.PALETTE["display"], 0.9)
            text.set_face(ctx, text.NARROW, size)
            _, by, _, bh = text.ink_box(ctx, "MI")
            base = h_half / 2.0 - (by + bh / 2.0) + (0.5 if on else 0.0)
            ctx.new_path()
            text.text_path(ctx, label, w / 2.0, base + 0.7, "center", 0.15)
            ctx.set_source_rgba(0, 0, 0, 0.6)
            ctx.fill()
            ctx.new_path()
            text.text_path(ctx, label, w / 2.0, base, "center", 0.15)
            ctx.set_source_rgba(*colour)
            ctx.fill()
        states.append(_with_drawing(p, draw))
    return states


def constant_on():
    """80 x 36: "8 Channel midi" (off) above "Mono - constant" (on), 18 rows each."""
    return _stack(*_text_button(80, 18, ("8 Channel midi", "Mono - constant"), 9.5))


def midi_wheel():
    """65 x 33: "MIDI Wheel Off" above "MIDI Wheel On", 16 rows each; row 32 left empty."""
    off, on = _text_button(65, 16, ("MIDI Wheel Off", "MIDI Wheel On"), 8.6)
    return _stack(off, on, layer.blank(65, 1))


def _plug(ctx, cx, cy, joined, lit):
    metal = (0.78, 0.80, 0.84, 1.0)
    dark = (0.10, 0.10, 0.12, 1.0)
    gap = 0.0 if joined else 4.5
    # left half: plug body and its two pins pointing right
    lx = cx - 2.0 - gap
    ctx.new_path()
    ctx.rectangle(lx - 11.0, cy - 4.5, 9.0, 9.0)
    ctx.rectangle(lx - 15.0, cy - 1.5, 4.0, 3.0)                 # cable
    ctx.set_source_rgba(*metal)
    ctx.fill()
    if not joined:
        ctx.new_path()
        ctx.rectangle(lx - 2.0, cy - 3.2, 4.2, 1.6)
        ctx.rectangle(lx - 2.0, cy + 1.6, 4.2, 1.6)
        ctx.set_source_rgba(*metal)
        ctx.fill()
    # right half: socket with its mouth facing left
    rx = cx + 2.0 + gap
    ctx.new_path()
    ctx.rectangle(rx, cy - 5.0, 10.0, 10.0)
    ctx.rectangle(rx + 10.0, cy - 1.5, 5.0, 3.0)
    ctx.set_source_rgba(*metal)
    ctx.fill()
    ctx.new_path()
    ctx.rectangle(rx + 0.8, cy - 3.2, 1.6, 1.6)
    ctx.rectangle(rx + 0.8, cy + 1.6, 1.6, 1.6)
    ctx.set_source_rgba(*dark)
    ctx.fill()
    if lit:
        ctx.new_path()
        ctx.rectangle(cx - 4.0, cy - 0.7, 8.0, 1.4)
        ctx.set_source_rgba(*layout.PALETTE["amber"], 1.0)
        ctx.fill()


def lock():
    """46 x 59: a separated plug (rows 0..28) above a joined plug (rows 29..57); row 58 empty."""
    states = []
    for joined in (False, True):
        p = plate(46, 29, 1.5, 4.0, joined, bevel=1.8)
        states.append(_with_drawing(p, lambda ctx, j=joined: _plug(ctx, 23.0, 14.5 + (0.5 if j else 0), j, j)))
    return _stack(*states, layer.blank(46, 1))


def _arrow(ctx, cx, cy, colour):
    ctx.new_path()
    ctx.move_to(cx - 10.0, cy - 1.6)
    ctx.line_to(cx + 3.0, cy - 1.6)
    ctx.line_to(cx + 3.0, cy - 5.0)
    ctx.line_to(cx + 10.0, cy)
    ctx.line_to(cx + 3.0, cy + 5.0)
    ctx.line_to(cx + 3.0, cy + 1.6)
    ctx.line_to(cx - 10.0, cy + 1.6)
    ctx.close_path()
    ctx.set_source_rgba(*colour)
    ctx.fill()


def copy():
    """47 x 47: the right-pointing arrow up (rows 0..22) and pressed (rows 23..45); row 46 empty."""
    states = []
    for pressed in (False, True):
        p = plate(47, 23, 1.5, 4.0, pressed, bevel=1.8)

        def draw(ctx, pressed=pressed):
            cy = 11.5 + (0.6 if pressed else 0.0)
            _arrow(ctx, 23.5, cy + 0.8, (0, 0, 0, 0.5))
            colour = (*layout.PALETTE["amber"], 1.0) if pressed else (0.80, 0.83, 0.88, 1.0)
            _arrow(ctx, 23.5, cy, colour)
        states.append(_with_drawing(p, draw))
    return _stack(*states, layer.blank(47, 1))
