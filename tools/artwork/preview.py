"""The panel as the editor opens it with a new program, composed from the generated images the way
the controls draw them, and review sheets with a few frames of each strip."""
import math

import numpy as np

import layer
import layout
import text


def _frame(strip, index, height):
    return strip[index * height:(index + 1) * height]


def panel(images):
    """images: dict of PNG number to layer. Default program: pitch and formant 0.5, Mix 1,
    Smooth 0.5, Inertia 0.5, Gravity 1 (both sides), Range entry 5, Snap on (both), Timbre off,
    Constant on on, MIDI wheel on, Lock off, origin key 24 which is also the constant key."""
    out = images[101].copy()
    for name, (l, t, r, b) in layout.WHEEL_RECTS.items():
        layer.over(out, _frame(images[102], 48, layout.WHEEL_FRAME_H), l, t)
        layer.over(out, _frame(images[103], 48, layout.WHEEL_SIZE), l + 49, t + 49)
        cx, cy = l + 133, t + 133                         # snap marker at the target 0.5
        a = math.radians(135.0 + 270.0 * 0.5)
        mx = int(cx - 16 + 119 * math.cos(a) + 0.5)
        my = int(cy - 16 + 119 * math.sin(a) + 0.5)
        layer.over(out, images[108], mx, my, 125 / 255)
        x = l + 155                                        # readout 00.00, no sign
        for i in range(4):
            layer.over(out, images[106][0:32, 0:16], x, t + 117, 150 / 255)
            x -= 15
            if i == 1:
                layer.over(out, images[106][0:32, 192:208], x, t + 117, 150 / 255)
                x -= 15
    # the pitch wheel's version caption at the fade level the editor opens with
    cv = layer.Canvas(layout.PANEL_W, layout.PANEL_H)
    text.set_face(cv.ctx, text.SANS, 9.0)
    cv.ctx.new_path()
    text.text_path(cv.ctx, "version: 4.10", 160.0, 203.0, "center")
    cv.ctx.set_source_rgba(164 / 255, 174 / 255, 184 / 255, 200 / 255)
    cv.ctx.fill()
    layer.over(out, cv.layer())
    knob_frames = {"smooth": 48, "mix": 96, "gravity": 96, "inertia": 48,
                   "gravityTimbre": 96, "inertiaTimbre": 48, "smoothTimbre": 48}
    for name, (rect, _) in layout.KNOBS.items():
        layer.over(out, _frame(images[104], knob_frames[name], 35), rect[0], rect[1])
    # keyboard: key 24 (white key 14) is both the constant key and the origin
    l, t = layout.KEYBOARD_RECT[:2]
    layer.over(out, images[107][0:24], l + 6 * 14, t)
    layer.over(out, images[121][0:24], l + 6 * 14, t)
    layer.over(out, images[119], l + 3, t)
    # range menu "12": units digit at L + 18, tens 14 px further left
    l, t = layout.RANGE_MENU_RECT[:2]
    layer.over(out, images[106][0:32, 32:48], l + 18, t + 4)
    layer.over(out, images[106][0:32, 16:32], l + 4, t + 4)
    # key menu "C4": natural note, letter at L + 42, octave digit (source x 30) 6 px right
    l, t = layout.KEY_MENU_RECT[:2]
    layer.over(out, images[120][0:12, 0:10], l + 42, t + 2)
    layer.over(out, images[120][12:24, 30:40], l + 48, t + 2)
    states = {"snap": 1, "snapTimbre": 1, "preserveFormants": 0, "constantOn": 1,
              "midiWheel": 1, "lock": 0, "copy": 0}
    art = {"snap": (115, 40), "snapTimbre": (115, 40), "preserveFormants": (115, 40),
           "constantOn": (123, 18), "midiWheel": (128, 16), "lock": (126, 29), "copy": (127, 23)}
    for name, (rect, _) in layout.BUTTONS.items():
        png, h = art[name]
        layer.over(out, _frame(images[png], states[name], h), rect[0], rect[1])
    return out


def frame_sheet(strip, frame_h, indices, columns, background=(0.12, 0.13, 0.15)):
    w = strip.shape[1]
    rows = int(math.ceil(len(indices) / columns))
    pad = 6
    out = layer.solid(columns * (w + pad) + pad, rows * (frame_h + pad) + pad, background)
    for n, k in enumerate(indices):
        x = pad + (n % columns) * (w + pad)
        y = pad + (n // columns) * (frame_h + pad)
        layer.over(out, _frame(strip, k, frame_h), x, y)
    return out


def parts_sheet(images, background=(0.12, 0.13, 0.15)):
    """Every state of the buttons, the lamp lit over its unlit skin, the glyph sheets and the
    keyboard sprites, side by side at their own size, for review."""
    pad = 8
    parts = [images[n] for n in (115, 123, 128, 126, 127, 124, 106, 120, 108, 107, 121, 109, 119)]
    l, t, r, b = layout.LAMP_RECT
    lit = images[101][t:b, l:r].copy()
    layer.over(lit, images[124])
    parts.insert(6, lit)
    width = sum(p.shape[1] for p in parts) + pad * (len(parts) + 1)
    height = max(p.shape[0] for p in parts) + 2 * pad
    out = layer.solid(width, height, background)
    x = pad
    for p in parts:
        layer.over(out, p, x, pad)
        x += p.shape[1] + pad
    return out
