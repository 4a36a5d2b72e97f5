"""The turning wheel (128 frames, one full turn): a black platter with a finger dimple and
engraved index marks inside a knurled aluminium rim. The geometry turns, the light stays above."""
import math

import numpy as np

import layer
import layout
import shading

S = 3
SIZE = layout.WHEEL_SIZE
C = SIZE / 2.0
FACE_R, RIM_IN, KNURL_OUT, EDGE_R = 65.5, 69.5, 79.0, 80.8
TEETH = 40                 # per frame the knurl moves 40/128 of a tooth, so it reads as turning forwards
DIMPLE_R, DIMPLE_SIZE = 49.0, 11.5
MARKS = 24


def _marks(r, local):
    """Coverage of the engraved index marks (1 inside a mark)."""
    phase = (local * MARKS / (2 * math.pi)) % 1.0
    distance = np.abs(phase - 0.5) * 2 * math.pi * r / MARKS      # across the mark, in pixels
    along = (r > 57.5) & (r < 63.5)
    return np.clip(1.2 - distance / 0.7, 0.0, 1.0) * along


def _dimple_distance(r, local):
    """Distance from the finger dimple's centre in dimple radii; frame 0 has the dimple at the
    lower left, where the scale starts, so it travels with the pointer."""
    da = math.radians(layout.SCALE_START_DEG)
    dx = r * np.cos(local) - DIMPLE_R * math.cos(da)
    dy = r * np.sin(local) - DIMPLE_R * math.sin(da)
    return np.hypot(dx, dy) / DIMPLE_SIZE


def _height(r, th, turn):
    """Height field of the wheel turned by `turn` radians (clockwise on screen)."""
    local = th - turn                           # angle in the wheel's own frame
    h = np.full_like(r, 4.0)
    # finger dimple, frame 0 has it at the lower left (the scale's start)
    d = _dimple_distance(r, local)
    h -= 2.4 * np.clip(1.0 - d * d, 0.0, 1.0) ** 1.2
    # engraved index marks near the edge of the platter
    h -= 0.5 * _marks(r, local)
    # raised rim: chamfer, then the knurled band, then the rounded outer edge
    h = np.where(r > FACE_R, 4.0 + 1.2 * shading.smoothstep(FACE_R, RIM_IN, r), h)
    tooth = np.abs(((local * TEETH / (2 * math.pi)) % 1.0) - 0.5) * 2.0     # 0 at crest .. 1 in groove
    knurl = 5.2 - 0.75 * np.sin(0.5 * math.pi * tooth)   # rounded ridges
    h = np.where((r >= RIM_IN) & (r < KNURL_OUT), np.minimum(knurl, 5.2), h)
    t = np.clip((r - KNURL_OUT) / (EDGE_R - KNURL_OUT), 0.0, 1.0)
    h = np.where(r >= KNURL_OUT, 4.7 * np.sqrt(np.clip(1.0 - t * t, 0.0, 1.0)), h)
    return h


def frame(j):
    x, y = shading.grid(SIZE, SIZE, S, C, C)
    r, th = np.hypot(x, y), np.arctan2(y, x)
    turn = 2 * math.pi * j / layout.WHEEL_FRAMES
    h = _height(r, th, turn)
    grain = shading.radial_noise(37, SIZE)(r)
    platter = np.array([0.075, 0.080, 0.092]) * (1.0 + 0.10 * grain - 0.10 * y / C)[..., None]
    metal = np.array([0.53, 0.55, 0.59]) * (1.0 + 0.06 * grain)[..., None]
    paint = _marks(r, th - turn)[..., None]
    platter = platter * (1.0 - paint) + np.array([0.42, 0.45, 0.50]) * paint
    albedo = np.where((r > FACE_R)[..., None], metal, platter)
    cup = _dimple_distance(r, th - turn) < 1.05
    gloss = np.where(r > FACE_R, 0.8, np.where(cup, 1.6, 0.22))
    rgb = shading.lit(h, S, albedo, ambient=0.40, diffuse=0.72, specular=0.45, shininess=28.0, gloss=gloss)
    # a soft reflection of the room across the top of the platter
    rgb += (0.07 * np.exp(-((y + 38.0) / 22.0) ** 2) * (r < FACE_R))[..., None]
    cover = 1.0 - shading.smoothstep(EDGE_R - 0.45, EDGE_R + 0.2, r)
    wheel = layer.from_rgb(rgb, cover)
    shadow_r = np.hypot(x, y - 2.5)
    shadow = 0.6 * (1.0 - shading.smoothstep(EDGE_R - 3.0, C - 0.3, shadow_r))
    out = layer.from_rgb(np.zeros_like(rgb), shadow)
    out = wheel + out * (1.0 - wheel[..., 3:4])
    return layer.downsample(out, S).astype(np.float32)


def strip():
    return np.concatenate([frame(j) for j in range(layout.WHEEL_FRAMES)], axis=0)
