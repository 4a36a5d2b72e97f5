"""Image layers as float32 arrays of premultiplied RGBA (h, w, 4), 0..1, and their compositing."""
import cairo
import numpy as np


def blank(w, h):
    return np.zeros((h, w, 4), np.float32)


def solid(w, h, rgb, alpha=1.0):
    out = blank(w, h)
    out[..., :3] = np.asarray(rgb, np.float32) * alpha
    out[..., 3] = alpha
    return out


def from_rgb(rgb, alpha):
    """Straight colour (h, w, 3) and alpha (h, w) to a premultiplied layer."""
    out = np.empty(alpha.shape + (4,), np.float32)
    out[..., :3] = np.clip(rgb, 0.0, 1.0) * alpha[..., None]
    out[..., 3] = alpha
    return out


def over(dst, src, x=0, y=0, opacity=1.0):
    """Source-over of src onto dst at (x, y), clipped to dst; dst is changed in place."""
    h, w = src.shape[:2]
    H, W = dst.shape[:2]
    x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + w, W), min(y + h, H)
    if x0 >= x1 or y0 >= y1:
        return dst
    s = src[y0 - y:y1 - y, x0 - x:x1 - x] * opacity
    d = dst[y0:y1, x0:x1]
    d[...] = s + d * (1.0 - s[..., 3:4])
    return dst


def times_alpha(layer, mask):
    return layer * mask[..., None]


def crop(layer, x, y, w, h):
    return layer[y:y + h, x:x + w].copy()


def downsample(arr, s):
    """Box-averages an array sampled s times per pixel in each direction."""
    h, w = arr.shape[0] // s, arr.shape[1] // s
    return arr.reshape(h, s, w, s, *arr.shape[2:]).mean(axis=(1, 3))


def to_rgba8(layer):
    """Premultiplied float layer to straight 8-bit RGBA."""
    a = np.clip(layer[..., 3], 0.0, 1.0)
    rgb = np.where(a[..., None] > 1e-6, layer[..., :3] / np.maximum(a[..., None], 1e-6), 0.0)
    out = np.empty(layer.shape[:2] + (4,), np.uint8)
    out[..., :3] = np.round(np.clip(rgb, 0.0, 1.0) * 255.0)
    out[..., 3] = np.round(a * 255.0)
    out[..., :3][out[..., 3] == 0] = 0
    return out


class Canvas:
    """A cairo surface that is drawn with vector operations and read back as a layer."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
        self.ctx = cairo.Context(self.surface)
        self.ctx.set_antialias(cairo.ANTIALIAS_GRAY)

    def layer(self):
        self.surface.flush()
        stride = self.surface.get_stride()
        raw = np.frombuffer(self.surface.get_data(), np.uint8).reshape(self.h, stride)[:, :self.w * 4]
        bgra = raw.reshape(self.h, self.w, 4).astype(np.float32) / 255.0
        return bgra[..., [2, 1, 0, 3]].copy()
