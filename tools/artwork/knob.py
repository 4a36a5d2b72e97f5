"""The small knob filmstrip (97 frames): a knurled cap with a white index line, turning through the
same 270 degrees as the wheels, inside an amber value arc."""
import math

import numpy as np

import layer
import layout
import shading

S = 4
SIZE = layout.KNOB_SIZE
C = SIZE / 2.0
CAP_R, TOP_R, TEETH = 11.6, 9.0, 20
TRACK_R, TRACK_W = 15.1, 2.6


def _angle(t):
    return math.radians(layout.SCALE_START_DEG + layout.SCALE_SWEEP_DEG * t)


def frame(k):
    t = k / (layout.KNOB_FRAMES - 1)
    a = _angle(t)
    x, y = shading.grid(SIZE, SIZE, S, C, C)
    r, th = np.hypot(x, y), np.arctan2(y, x)
    local = th - a
    tooth = np.abs(((local * TEETH / (2 * math.pi)) % 1.0) - 0.5) * 2.0
    edge = np.clip((r - TOP_R) / (CAP_R - TOP_R), 0.0, 1.0)
    h = np.where(r < TOP_R, 3.0 - 0.01 * r * r, 2.2 - 0.5 * tooth - 1.2 * edge * edge)
    h = np.where(r > CAP_R, 0.0, h)
    grain = shading.radial_noise(53, SIZE)(r)
    cap = np.array([0.20, 0.21, 0.24]) * (1.0 + 0.15 * grain)[..., None]
    rim = np.array([0.52, 0.54, 0.58])[None, None, :] * np.ones_like(r)[..., None]
    albedo = np.where((r > TOP_R)[..., None], rim, cap)
    # index line from the centre towards the pointer angle
    along = x * math.cos(a) + y * math.sin(a)
    across = np.abs(-x * math.sin(a) + y * math.cos(a))
    line = np.clip(1.0 - (across - 0.55) / 0.5, 0.0, 1.0) * ((along > 2.5) & (along < TOP_R - 0.6))
    albedo = albedo * (1.0 - line[..., None]) + np.array([0.95, 0.96, 0.98]) * line[..., None]
    rgb = shading.lit(h, S, albedo, ambient=0.45, diffuse=0.65, specular=0.35, shininess=20.0)
    rgb = rgb * (1.0 - line[..., None]) + np.array([0.95, 0.96, 0.98]) * line[..., None]   # paint, unshaded
    cap_cover = 1.0 - shading.smoothstep(CAP_R - 0.3, CAP_R + 0.3, r)

    # value track: a dark groove with the lit arc from the scale's start to the value
    deg = (np.degrees(th) - layout.SCALE_START_DEG) % 360.0
    in_sweep = deg <= layout.SCALE_SWEEP_DEG
    ring = (1.0 - shading.smoothstep(TRACK_W / 2 - 0.4, TRACK_W / 2 + 0.4, np.abs(r - TRACK_R)))
    track = ring * in_sweep
    lit_arc = ring * (deg <= layout.SCALE_SWEEP_DEG * t + 0.5) * in_sweep
    track_rgb = np.array([0.05, 0.055, 0.065]) * (1 - lit_arc[..., None]) + np.array(layout.PALETTE["amber"]) * lit_arc[..., None]

    shadow = 0.55 * (1.0 - shading.smoothstep(CAP_R - 1.5, CAP_R + 2.5, np.hypot(x, y - 1.5)))
    out = layer.from_rgb(track_rgb, np.maximum(track, 0.0))
    out = layer.from_rgb(np.zeros_like(rgb), shadow) + out * (1.0 - shadow[..., None])
    capl = layer.from_rgb(rgb, cap_cover)
    out = capl + out * (1.0 - capl[..., 3:4])
    return layer.downsample(out, S).astype(np.float32)


def strip():
    return np.concatenate([frame(k) for k in range(layout.KNOB_FRAMES)], axis=0)
