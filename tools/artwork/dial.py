"""The wheels' dials: the scale face with its numbers and ticks, the machined bezel with the
pointer channel, and the pointer. All drawn around a local centre so that the same pixels go into
every skin (at both wheels) and into each frame of the pointer strip."""
import math

import numpy as np

import layer
import layout
import shading
import text

SIZE = 280                 # local canvas; the dial's centre is at (140, 140)
C = SIZE // 2
S = 4                      # samples per pixel and direction

WELL_R = 85.0              # recess the turning wheel sits in
FACE_R = 104.5             # scale face (numbers and ticks) out to here
BEZEL_OUT = 137.5
GROOVE_IN, GROOVE_OUT = 111.0, 128.0
LABEL_R = 93.0
TICK_IN, TICK_OUT = 99.8, 104.6
STRIP_IN, STRIP_OUT = 106.0, 136.0      # pointer strip opaque between these radii
GAP_FROM, GAP_TO = 56.0, 124.0          # bottom sector (screen degrees) left to the skin


def scale_angle(t):
    """Screen angle in degrees of scale position t in 0..1."""
    return layout.SCALE_START_DEG + layout.SCALE_SWEEP_DEG * t


def _polar():
    x, y = shading.grid(SIZE, SIZE, S, C, C)
    return x, y, np.hypot(x, y), np.arctan2(y, x)


def _bezel_height(r):
    inner = 2.2 * shading.smoothstep(FACE_R, 107.0, r)
    groove_in = 1.8 * shading.smoothstep(109.6, GROOVE_IN, r)
    groove_out = 1.8 * shading.smoothstep(GROOVE_OUT, 129.4, r)
    groove = np.where(r < 119.5, groove_in, 1.8 - groove_out)
    t = np.clip((r - 133.8) / (BEZEL_OUT - 133.8), 0.0, 1.0)
    outer = 2.2 * np.sqrt(np.clip(1.0 - t * t, 0.0, 1.0))
    return np.where(r < 133.8, inner - groove, outer)


def bezel():
    """The raised ring with its pointer channel, opaque from FACE_R to BEZEL_OUT."""
    x, y, r, th = _polar()
    h = _bezel_height(r)
    grain = shading.radial_noise(11, SIZE)(r)
    in_groove = (r > GROOVE_IN - 0.6) & (r < GROOVE_OUT + 0.6)
    metal = np.array([0.47, 0.49, 0.53]) * (1.0 + 0.10 * grain)[..., None]
    floor = np.array([0.060, 0.064, 0.074]) * (1.0 + 0.25 * grain)[..., None]
    albedo = np.where(in_groove[..., None], floor, metal)
    # circular brushing throws a streak of light across the top and bottom of the ring
    streak = np.exp(-(np.cos(th) ** 2) / 0.10) * (1.0 + 0.35 * grain)
    gloss = np.where(in_groove, 0.25, 1.0)
    rgb = shading.lit(h, S, albedo, ambient=0.45, diffuse=0.65, specular=0.30, shininess=18.0, gloss=gloss)
    rgb = rgb + np.where(in_groove, 0.012, 0.16)[..., None] * streak[..., None]
    cover = shading.smoothstep(FACE_R - 0.35, FACE_R + 0.35, r) * (1.0 - shading.smoothstep(BEZEL_OUT - 0.5, BEZEL_OUT, r))
    return layer.downsample(layer.from_rgb(rgb, cover), S).astype(np.float32)


def face():
    """Scale face and the wheel's recess, opaque out to just under the bezel."""
    x, y, r, th = _polar()
    h = -3.0 * (1.0 - shading.smoothstep(WELL_R, WELL_R + 1.6, r))
    grain = shading.radial_noise(23, SIZE)(r)
    albedo = np.array([0.085, 0.092, 0.108]) * (1.0 + 0.18 * grain - 0.12 * y / C)[..., None]
    albedo = np.where((r < WELL_R)[..., None], albedo * 0.55, albedo)
    rgb = shading.lit(h, S, albedo, ambient=0.55, diffuse=0.60, specular=0.12, shininess=30.0)
    cover = 1.0 - shading.smoothstep(FACE_R + 0.5, FACE_R + 1.5, r)
    return layer.downsample(layer.from_rgb(rgb, cover), S).astype(np.float32)


def _label(v):
    return "0" if v == 0 else ("+%d" % v if v > 0 else "\u2212%d" % -v)


def scale_marks(half_span, step):
    """Numbers and ticks of one Range setting, on a transparent local canvas."""
    cv = layer.Canvas(SIZE, SIZE)
    ctx = cv.ctx
    # minor ticks: tenths on the narrowest scale, half steps up to +-6 and on the +-24 scale
    minor = 0.1 if half_span == 1 else (step / 2.0 if half_span <= 6 or step == 2 else 0.0)
    count = int(round(2 * half_span / (minor or step)))
    for i in range(count + 1):
        v = -half_span + i * (minor or step)
        major = abs(v / step - round(v / step)) < 1e-6
        half = abs(v * 2 - round(v * 2)) < 1e-6
        a = math.radians(scale_angle((v + half_span) / (2.0 * half_span)))
        r0 = TICK_IN if major else TICK_IN + (1.0 if half else 2.2)
        ctx.new_path()
        ctx.move_to(C + r0 * math.cos(a), C + r0 * math.sin(a))
        ctx.line_to(C + TICK_OUT * math.cos(a), C + TICK_OUT * math.sin(a))
        ctx.set_line_width(1.3 if major else 0.8)
        colour = (*layout.PALETTE["amber"], 1.0) if v == 0 else layout.PALETTE["ink"]
        ctx.set_source_rgba(*colour[:3], 0.95 if major else 0.6)
        ctx.stroke()
        if not major:
            continue
        label = _label(int(round(v)))
        text.set_face(ctx, text.NARROW, 9.0)
        bx, by, bw, bh = text.ink_box(ctx, label)
        lx = C + LABEL_R * math.cos(a) - (bx + bw / 2.0)
        ly = C + LABEL_R * math.sin(a) - (by + bh / 2.0)
        ctx.new_path()
        ctx.move_to(lx, ly + 0.7)
        ctx.text_path(label)
        ctx.set_source_rgba(0, 0, 0, 0.7)
        ctx.fill()
        ctx.new_path()
        ctx.move_to(lx, ly)
        ctx.text_path(label)
        ink = layout.PALETTE["amber"] if v == 0 else layout.PALETTE["ink"][:3]
        ctx.set_source_rgba(*ink, 1.0)
        ctx.fill()
    return cv.layer()


def caption(name):
    """The wheel's name in the bottom of the pointer channel."""
    cv = layer.Canvas(SIZE, SIZE)
    text.arc_text(cv.ctx, name, C, C, 123.0, 90.0, 9.0, layout.PALETTE["ink_dim"], spacing=1.6)
    return cv.layer()


def pointer(t):
    """The lit pointer in the channel at scale position t, with light spilling along the channel."""
    cv = layer.Canvas(SIZE, SIZE)
    ctx = cv.ctx
    a = math.radians(scale_angle(t))
    ctx.new_path()
    ctx.arc(C, C, GROOVE_OUT - 0.4, 0, 2 * math.pi)
    ctx.arc_negative(C, C, GROOVE_IN + 0.4, 2 * math.pi, 0)
    ctx.clip()
    amber = layout.PALETTE["amber"]
    mid = (GROOVE_IN + GROOVE_OUT) / 2.0
    for width, alpha in ((26.0, 0.06), (16.0, 0.10), (10.0, 0.16), (6.5, 0.25)):
        ctx.new_path()
        ctx.arc(C, C, mid, a - width / 2.0 / mid, a + width / 2.0 / mid)
        ctx.set_line_width(GROOVE_OUT - GROOVE_IN)
        ctx.set_source_rgba(*amber, alpha)
        ctx.stroke()
    ux, uy = math.cos(a), math.sin(a)
    vx, vy = -uy, ux
    for half, colour in ((1.9, (*amber, 1.0)), (0.7, (1.0, 0.93, 0.78, 1.0))):
        r0, r1 = GROOVE_IN + 1.2, GROOVE_OUT - 1.2
        ctx.new_path()
        ctx.move_to(C + r0 * ux + half * 0.7 * vx, C + r0 * uy + half * 0.7 * vy)
        ctx.line_to(C + r1 * ux + half * vx, C + r1 * uy + half * vy)
        ctx.line_to(C + r1 * ux - half * vx, C + r1 * uy - half * vy)
        ctx.line_to(C + r0 * ux - half * 0.7 * vx, C + r0 * uy - half * 0.7 * vy)
        ctx.close_path()
        ctx.set_source_rgba(*colour)
        ctx.fill()
    return cv.layer()


def strip_mask():
    """Where a pointer-strip frame is opaque: the bezel ring, except the bottom sector."""
    x, y, r, th = _polar()
    ring = shading.smoothstep(STRIP_IN - 0.5, STRIP_IN + 0.5, r) * (1.0 - shading.smoothstep(STRIP_OUT - 0.5, STRIP_OUT + 0.5, r))
    deg = np.degrees(th)                      # -180..180, bottom sector around +90
    sector = np.where((deg > GAP_FROM) & (deg < GAP_TO), 0.0, 1.0)   # edges smoothed by the sampling
    return layer.downsample(ring * sector, S).astype(np.float32)


def dial_for_skin(half_span, step, name, bez, fce):
    """The whole dial as the skin shows it, on the local canvas."""
    out = layer.blank(SIZE, SIZE)
    layer.over(out, fce)
    layer.over(out, scale_marks(half_span, step))
    layer.over(out, bez)
    layer.over(out, caption(name))
    return out


def pointer_frame(k, bez, mask):
    """Pointer-strip frame k: the bezel with the pointer at k/96, cut to the strip's opaque ring."""
    out = bez.copy()
    layer.over(out, pointer(k / (layout.POINTER_FRAMES - 1)))
    out = layer.times_alpha(out, mask)
    off = C - layout.WHEEL_CENTRE
    return layer.crop(out, off, off, layout.WHEEL_FRAME_W, layout.WHEEL_FRAME_H)
