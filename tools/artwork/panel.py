"""The editor skins: a brushed, dark-anodised panel carrying both dials, the seats of the buttons
and knobs, the display windows, the keyboard picture, the unlit lamp and all the lettering."""
import math

import numpy as np

import dial
import keyboard
import layer
import layout
import shading
import text

W, H = layout.PANEL_W, layout.PANEL_H
INK = layout.PALETTE["ink"]


def brushed_panel():
    rng = np.random.default_rng(7)
    noise = rng.standard_normal((H, W + 200))
    # long horizontal streaks: blur along x several times, barely across
    for width in (41, 23):
        kernel = np.ones(width) / width
        noise = np.apply_along_axis(lambda row: np.convolve(row, kernel, mode="same"), 1, noise)
    noise = noise[:, 100:100 + W]
    noise /= np.abs(noise).max()
    fine = rng.standard_normal((H, W)) * 0.25
    y = (np.arange(H) + 0.5)[:, None] / H
    base = np.array([0.118, 0.128, 0.150])
    x = (np.arange(W) + 0.5)[None, :] / W
    vignette = 1.0 - 0.22 * ((2 * x - 1) ** 2 * 0.6 + (2 * y - 1) ** 2 * 0.4) ** 1.5
    level = (1.0 + 0.16 * noise + 0.03 * fine + 0.10 * (0.5 - y)) * vignette
    rgb = base * level[..., None]
    # the panel's own bevelled edge
    rgb[0, :] += 0.10
    rgb[1, :] += 0.04
    rgb[:, 0] += 0.05
    rgb[H - 1, :] *= 0.5
    rgb[:, W - 1] *= 0.7
    return layer.from_rgb(rgb, np.ones((H, W)))


def _recess(w, h, radius, depth=2.0, glass=(0.030, 0.034, 0.044), s=4):
    """A window cut into the panel: dark glass, shadowed along its top, lit along its bottom lip."""
    x, y = shading.grid(w, h, s, w / 2.0, h / 2.0)
    qx, qy = np.abs(x) - (w / 2.0 - 1.0 - radius), np.abs(y) - (h / 2.0 - 1.0 - radius)
    d = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0)) + np.minimum(np.maximum(qx, qy), 0) - radius
    height = -depth * shading.smoothstep(0.0, 1.2, -d)
    albedo = np.ones(x.shape + (3,)) * np.array(glass)
    albedo = np.where((d > -1.2)[..., None], np.array([0.14, 0.15, 0.17]), albedo)
    lip = (d > -1.6).astype(float)      # only the cut edge catches the light; the glass stays black
    rgb = shading.lit(height, s, albedo, ambient=0.5, diffuse=0.7, specular=0.25, shininess=12.0, gloss=lip)
    rgb += (0.025 * np.exp(-((y + h / 4.0) / (h / 5.0)) ** 2) * (d < -1.2))[..., None]
    cover = 1.0 - shading.smoothstep(0.3, 1.0, d)
    return layer.downsample(layer.from_rgb(rgb, cover), s).astype(np.float32)


def _round_seat(size, radius):
    """A shallow round seat the small knobs sit in."""
    x, y = shading.grid(size, size, 4, size / 2.0, size / 2.0)
    r = np.hypot(x, y)
    height = -1.5 * (1.0 - shading.smoothstep(radius - 1.4, radius, r))
    albedo = np.ones(r.shape + (3,)) * np.array([0.075, 0.08, 0.095])
    rgb = shading.lit(height, 4, albedo, ambient=0.6, diffuse=0.6, specular=0.1)
    cover = 1.0 - shading.smoothstep(radius - 0.3, radius + 0.4, r)
    return layer.downsample(layer.from_rgb(rgb, cover), 4).astype(np.float32)


def _lamp_unlit():
    """The Input lamp with no light: a dark amber lens in a chrome bezel, 36 x 36."""
    x, y = shading.grid(36, 36, 4, 18.0, 18.0)
    r = np.hypot(x, y)
    lens_r, bezel_r = 8.2, 11.0
    height = np.where(r < lens_r, 1.2 - 0.012 * r * r, 1.8 * np.sqrt(np.clip(1 - ((r - (lens_r + bezel_r) / 2) / ((bezel_r - lens_r) / 2)) ** 2, 0, 1)))
    lens = np.array([0.20, 0.085, 0.03])
    chrome = np.array([0.62, 0.64, 0.68])
    albedo = np.where((r < lens_r)[..., None], lens, chrome)
    rgb = shading.lit(height, 4, albedo, ambient=0.45, diffuse=0.65, specular=0.6, shininess=40.0)
    rgb += (0.35 * np.exp(-(np.hypot(x + 3.0, y + 3.5) / 1.6) ** 2) * (r < lens_r))[..., None]
    cover = 1.0 - shading.smoothstep(bezel_r - 0.4, bezel_r + 0.3, r)
    shadow = 0.5 * (1.0 - shading.smoothstep(bezel_r - 1.0, bezel_r + 3.0, np.hypot(x, y - 1.5)))
    top = layer.from_rgb(rgb, cover)
    below = layer.from_rgb(np.zeros_like(rgb), shadow)
    return layer.downsample(top + below * (1.0 - top[..., 3:4]), 4).astype(np.float32)


def keyboard_picture():
    pic = keyboard.white_keys().copy()
    layer.over(pic, keyboard.black_keys(), layout.BLACK_ROW_X, 0)
    return pic


def _labels():
    cv = layer.Canvas(W, H)
    ctx = cv.ctx

    def under(rect, label, gap=9.0):
        l, t, r, b = rect
        text.printed_label(ctx, label, (l + r) / 2.0, b + gap, 9.0, INK)

    under(layout.RANGE_MENU_RECT, "Range", 11.0)
    for name in ("snap", "snapTimbre", "preserveFormants"):
        rect, label = layout.BUTTONS[name]
        under(rect, label, 11.0)
    for name in ("lock", "copy"):
        rect, label = layout.BUTTONS[name]
        under(rect, label, 10.0)
    under(layout.LAMP_RECT, "Input", 10.0)
    for rect, label in layout.KNOBS.values():
        under(rect, label, 10.0)
    l, t, r, b = layout.KEY_MENU_RECT
    text.printed_label(ctx, "Origin:", 80.0, 380.5, 9.0, INK, align="right")
    # maker's signature
    text.printed_label(ctx, "Tessaly", 496.0, 384.0, 10.0, INK, align="right", spacing=1.6)
    text.printed_label(ctx, "Sondrel  pitch & formant shifter", 646.0, 384.0, 8.0,
                       layout.PALETTE["ink_dim"], align="right", spacing=0.5)
    ctx.new_path()
    ctx.rectangle(420.0, 372.5, 226.0, 0.8)
    ctx.set_source_rgba(*layout.PALETTE["ink_dim"][:3], 0.35)
    ctx.fill()
    return cv.layer()


def _centre_column():
    """An engraved outline around the Lock, Input and Copy group between the dials."""
    cv = layer.Canvas(W, H)
    ctx = cv.ctx
    for dy, colour in ((0.8, (1, 1, 1, 0.07)), (0.0, (0, 0, 0, 0.55))):
        ctx.new_path()
        x0, y0, x1, y1 = 300.5, 134.5 + dy, 355.5, 308.5 + dy
        rad = 6.0
        ctx.arc(x1 - rad, y0 + rad, rad, -math.pi / 2, 0)
        ctx.arc(x1 - rad, y1 - rad, rad, 0, math.pi / 2)
        ctx.arc(x0 + rad, y1 - rad, rad, math.pi / 2, math.pi)
        ctx.arc(x0 + rad, y0 + rad, rad, math.pi, 1.5 * math.pi)
        ctx.close_path()
        ctx.set_line_width(1.0)
        ctx.set_source_rgba(*colour)
        ctx.stroke()
    return cv.layer()


class SkinBase:
    """Everything the seven skins share, drawn once."""

    def __init__(self):
        self.bezel = dial.bezel()
        self.face = dial.face()
        out = brushed_panel()
        layer.over(out, _centre_column())
        for name, (rect, _) in layout.BUTTONS.items():
            l, t, r, b = rect
            inset = 2 if name in ("snap", "snapTimbre", "preserveFormants") else 0
            layer.over(out, _recess(r - l - 2 * inset, b - t - 2 * inset, 4.0, depth=1.2,
                                    glass=(0.05, 0.055, 0.065)), l + inset, t + inset)
        for rect, _ in layout.KNOBS.values():
            l, t, r, b = rect
            layer.over(out, _round_seat(39, 18.6), l - 2, t - 2)
        l, t, r, b = layout.RANGE_MENU_RECT
        layer.over(out, _recess(r - l, b - t, 4.0), l, t)
        layer.over(out, _recess(32, 21, 3.0), 83, 366)
        l, t, r, b = layout.KEYBOARD_RECT
        layer.over(out, _recess(r - l + 6, b - t + 6, 2.0, depth=1.5), l - 3, t - 3)
        layer.over(out, keyboard_picture(), l, t)
        l, t, r, b = layout.LAMP_RECT
        layer.over(out, _lamp_unlit(), l, t)
        layer.over(out, _labels())
        self.panel = out

    def skin(self, half_span, step):
        out = self.panel.copy()
        for name, (l, t, r, b) in layout.WHEEL_RECTS.items():
            caption = "Sondrel" if name == "pitch" else "Quellin"
            d = dial.dial_for_skin(half_span, step, caption, self.bezel, self.face)
            off = dial.C - layout.WHEEL_CENTRE
            layer.over(out, d, l - off, t - off)
        return out
