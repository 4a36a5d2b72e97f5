"""Deterministic 8-bit RGBA PNG writer (the same pixels always give the same bytes)."""
import struct
import zlib

import numpy as np


def _chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _filter_rows(rgba):
    """Per row, keep the cheaper of the None, Sub and Up filters (smaller files, same pixels)."""
    h, w, _ = rgba.shape
    rows = rgba.reshape(h, w * 4).astype(np.int16)
    prev = np.vstack([np.zeros((1, w * 4), np.int16), rows[:-1]])
    left = np.hstack([np.zeros((h, 4), np.int16), rows[:, :-4]])
    candidates = [rows % 256, (rows - left) % 256, (rows - prev) % 256]
    cost = [np.abs(c.astype(np.int8).astype(np.int32)).sum(axis=1) for c in candidates]
    choice = np.argmin(np.stack(cost), axis=0)
    out = bytearray()
    for y in range(h):
        k = int(choice[y])
        out.append(k)
        out += candidates[k][y].astype(np.uint8).tobytes()
    return bytes(out)


def write_png(path, rgba):
    """Writes an (h, w, 4) uint8 array of straight (not premultiplied) RGBA as colour type 6."""
    rgba = np.ascontiguousarray(rgba, dtype=np.uint8)
    h, w, _ = rgba.shape
    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    data = zlib.compress(_filter_rows(rgba), 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(_chunk(b"IHDR", header))
        f.write(_chunk(b"IDAT", data))
        f.write(_chunk(b"IEND", b""))
