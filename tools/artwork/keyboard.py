"""The small keyboard: its picture (also painted into every skin), the row of black keys drawn over
the white-key marks, and the highlight and key-dot sprites."""
import numpy as np

import layer
import layout
import shading


def black_key_columns():
    """Left edge of each black key's 7-pixel cell, from the keyboard's left."""
    xs, d = [], 0
    for j in range(layout.BLACK_KEYS):
        xs.append(layout.BLACK_ROW_X + d)
        d += layout.BLACK_STEPS[j % len(layout.BLACK_STEPS)]
    return xs


def white_keys():
    """175 x 24: 29 ivory keys on a 6-pixel pitch; key i fills columns 6 i + 1 .. 6 i + 5 between
    the dark joints at 6 i; row 0 is the shadow of the panel lip, row 23 the keys' front edge."""
    w, h = layout.KEY_W, layout.KEY_H
    y = (np.arange(h) + 0.5)[:, None] * np.ones((1, w))
    ivory = np.array([0.90, 0.89, 0.85])
    shade = 0.80 + 0.20 * shading.smoothstep(0.0, 9.0, y) - 0.10 * shading.smoothstep(17.0, 23.0, y)
    rgb = ivory * shade[..., None]
    cols = np.arange(w)
    joint = (cols % layout.WHITE_PITCH) == 0
    rgb[:, joint] = np.array([0.32, 0.33, 0.36])
    rgb[0, :] = np.array([0.10, 0.10, 0.12])
    rgb[h - 1, :] = rgb[h - 1, :] * 0.62
    return layer.from_rgb(rgb, np.ones((h, w)))


def black_keys():
    """163 x 14: the black keys at their cells (see black_key_columns, less the row's offset 3);
    each key is a 3-pixel glossy body (cell columns 2..4) with dark flanks in columns 1 and 5."""
    w, h = layout.BLACK_ROW_W, layout.BLACK_ROW_H
    out = layer.blank(w, h)
    body = np.zeros((h, 7, 3))
    alpha = np.zeros((h, 7))
    rows = (np.arange(h) + 0.5)
    for c, (level, a) in {1: (0.05, 0.85), 2: (0.13, 1.0), 3: (0.20, 1.0), 4: (0.11, 1.0), 5: (0.03, 0.9)}.items():
        shine = level + 0.10 * shading.smoothstep(h - 4.0, h - 1.0, rows) * (c in (2, 3, 4))
        body[:, c] = (shine[:, None] * np.array([1.0, 1.0, 1.1]))
        alpha[:, c] = a
    alpha[h - 1, 1] = alpha[h - 1, 5] = 0.5
    key = layer.from_rgb(body, alpha)
    for x in black_key_columns():
        layer.over(out, key, x - layout.BLACK_ROW_X, 0)
    return out


def _sprite(white_rows, white_cols, black_rows, black_cols, rgb):
    out = layer.blank(7, 38)
    for (r0, r1), (c0, c1) in ((white_rows, white_cols), (black_rows, black_cols)):
        out[r0:r1 + 1, c0:c1 + 1, :3] = rgb
        out[r0:r1 + 1, c0:c1 + 1, 3] = 1.0
    return out


def highlight():
    """7 x 38: white-key bar columns 1..5, rows 1..22; black-key bar columns 2..4, rows 25..36."""
    bar = _sprite((1, 22), (1, 5), (25, 36), (2, 4), layout.PALETTE["highlight"])
    bar[..., :3] *= 0.92
    bar[..., 3] *= 0.92
    return bar


def key_dot():
    """7 x 38: a blue dot in rows 16..20 on the white-key sprite and rows 30..34 on the black."""
    out = layer.blank(7, 38)
    for cy, radius in ((18.5, 2.5), (32.5, 2.5)):
        x, y = shading.grid(7, 5, 4, 3.5, 2.5)
        r = np.hypot(x, y)
        a = 1.0 - shading.smoothstep(radius - 0.5, radius, r)
        core = np.exp(-(np.hypot(x + 0.6, y + 0.7) / 1.2) ** 2)[..., None]
        rgb = np.array(layout.PALETTE["blue_dot"]) * (1.0 - core) + np.array([0.8, 0.9, 1.0]) * core
        dot = layer.downsample(layer.from_rgb(rgb, a), 4)
        top = int(cy - 2.5)
        out[top:top + 5] = dot
    return out.astype(np.float32)
