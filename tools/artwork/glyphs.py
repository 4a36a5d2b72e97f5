"""Glyph sheets and glows: the readout digit strip, the key menu's letter sheet, the snap marker's
glow dot and the lit Input lamp."""
import math

import numpy as np

import layer
import layout
import shading
import text

DIGIT_GLYPHS = "0123456789+\u2212."      # cells 0-9, plus (10), minus (11), point (12)


def digit_strip():
    """209 x 33: glyph g in the cell x 16 g .. 16 g + 16, rows 0..31; ink kept 2 px from the cell
    sides because the readout overlaps cells by 1 px and the range menu by 2 px."""
    cv = layer.Canvas(209, 33)
    ctx = cv.ctx
    text.set_face(ctx, text.NARROW, 27.0)
    _, cap_top, _, cap_h = text.ink_box(ctx, "0")
    baseline = 16.0 - (cap_top + cap_h / 2.0)          # digits centred on the cell's middle row
    for g, ch in enumerate(DIGIT_GLYPHS):
        bx, by, bw, bh = text.ink_box(ctx, ch)
        x = 16 * g + 8.0 - (bx + bw / 2.0)
        y = baseline if ch.isdigit() or ch == "." else 16.0 - (by + bh / 2.0)
        ctx.new_path()
        ctx.move_to(x, y)
        ctx.text_path(ch)
        ctx.set_source_rgba(*layout.PALETTE["display"], 1.0)
        ctx.fill()
    return cv.layer()


KEY_LETTERS = "CDEFGAB#"
KEY_DIGITS = "12345678"


def key_menu_sheet():
    """81 x 25: letters C D E F G A B and the sharp at x 0, 10, .. 70 in row y 0, digits 1..8 in
    row y 12; each glyph inked within the first 6 columns of its 10 x 12 cell, because the menu
    sets the next glyph 6 px further right."""
    cv = layer.Canvas(81, 25)
    ctx = cv.ctx
    text.set_face(ctx, text.NARROW, 11.0)
    _, top, _, cap = text.ink_box(ctx, "C")
    for row, chars in ((0, KEY_LETTERS), (12, KEY_DIGITS)):
        for i, ch in enumerate(chars):
            bx, by, bw, bh = text.ink_box(ctx, ch)
            size = 11.0
            while bw > 5.6:
                size -= 0.5
                text.set_face(ctx, text.NARROW, size)
                bx, by, bw, bh = text.ink_box(ctx, ch)
            x = 10 * i + 3.0 - (bx + bw / 2.0)
            y = row + 6.0 - (top + cap / 2.0)
            ctx.new_path()
            ctx.move_to(x, y)
            ctx.text_path(ch)
            ctx.set_source_rgba(*layout.PALETTE["display"], 1.0)
            ctx.fill()
            text.set_face(ctx, text.NARROW, 11.0)
    return cv.layer()


def glow_dot():
    """32 x 32 white glow, alpha falling off from the centre; fully transparent at the border."""
    x, y = shading.grid(32, 32, 4, 16.0, 16.0)
    r = np.hypot(x, y)
    alpha = 0.95 * np.exp(-(r / 5.0) ** 2) + 0.35 * np.exp(-(r / 9.5) ** 2)
    alpha = np.clip(alpha, 0.0, 1.0) * (1.0 - shading.smoothstep(12.0, 15.8, r))
    return layer.downsample(layer.from_rgb(np.ones(r.shape + (3,)), alpha), 4).astype(np.float32)


LAMP_LENS_R = 8.2


def lamp_glow():
    """36 x 36 lit lamp: a hot lens with an amber halo that spills onto its bezel."""
    x, y = shading.grid(36, 36, 4, 18.0, 18.0)
    r = np.hypot(x, y)
    amber = np.array(layout.PALETTE["amber"])
    hot = np.array([1.0, 0.95, 0.82])
    core = np.exp(-((np.hypot(x + 1.8, y + 2.2)) / 4.2) ** 2)[..., None]
    lens = (1.0 - shading.smoothstep(LAMP_LENS_R - 0.5, LAMP_LENS_R + 0.3, r))
    rgb = amber * (1.0 - core) + hot * core
    halo = 0.55 * np.exp(-((r - LAMP_LENS_R) / 5.0) ** 2) * (r > LAMP_LENS_R)
    halo = halo * (1.0 - shading.smoothstep(15.0, 17.9, r))
    alpha = np.maximum(lens, halo)
    return layer.downsample(layer.from_rgb(rgb, alpha), 4).astype(np.float32)
