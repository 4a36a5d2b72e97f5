"""Lighting of height fields: every machined part is described by its height over a grid of
sub-pixel samples and lit by one overhead light, so shading stays put while parts turn."""
import numpy as np

LIGHT = np.array([0.0, -0.55, 0.835])   # from above the panel, tilted towards its top edge
LIGHT = LIGHT / np.linalg.norm(LIGHT)
HALF = LIGHT + np.array([0.0, 0.0, 1.0])
HALF = HALF / np.linalg.norm(HALF)


def grid(w, h, s, cx, cy):
    """Sample centres, s per pixel each way, relative to (cx, cy) in pixel units (edges at integers)."""
    xs = (np.arange(w * s) + 0.5) / s - cx
    ys = (np.arange(h * s) + 0.5) / s - cy
    return np.meshgrid(xs.astype(np.float64), ys.astype(np.float64))


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def normals(height, s):
    dy, dx = np.gradient(height, 1.0 / s)
    n = np.stack([-dx, -dy, np.ones_like(height)], axis=-1)
    return n / np.linalg.norm(n, axis=-1, keepdims=True)


def lit(height, s, albedo, ambient=0.42, diffuse=0.70, specular=0.35, shininess=24.0, gloss=None):
    """Colour (…, 3) of a surface: albedo times (ambient + diffuse Lambert) plus a white highlight.
    gloss, if given, scales the highlight per sample."""
    n = normals(height, s)
    lambert = np.clip(n @ LIGHT, 0.0, 1.0)
    shine = np.clip(n @ HALF, 0.0, 1.0) ** shininess
    if gloss is not None:
        shine = shine * gloss
    return albedo * (ambient + diffuse * lambert)[..., None] + (specular * shine)[..., None]


def radial_noise(seed, r_max, resolution=4, smooth=2):
    """1-D noise along the radius (concentric turning marks), as a function of r."""
    rng = np.random.default_rng(seed)
    values = rng.standard_normal(int(r_max * resolution) + 8)
    kernel = np.ones(smooth) / smooth
    values = np.convolve(values, kernel, mode="same")
    values /= max(np.abs(values).max(), 1e-9)

    def at(r):
        return np.interp(r * resolution, np.arange(values.size), values)
    return at
