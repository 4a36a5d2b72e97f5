#!/usr/bin/python3
"""Draws every PNG of the Sondrel editor into resources/, writes resources/Sondrel.rc and the
review images in docs/artwork/.

Rerun from the repository root:  /usr/bin/python3 tools/artwork/generate_artwork.py
(needs python3-cairo, python3-numpy and fonts-urw-base35; the output is the same bytes every run)
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import buttons   # noqa: E402
import dial      # noqa: E402
import glyphs    # noqa: E402
import keyboard  # noqa: E402
import knob      # noqa: E402
import layer     # noqa: E402
import layout    # noqa: E402
import panel     # noqa: E402
import pngio     # noqa: E402
import preview   # noqa: E402
import text      # noqa: E402
import wheel     # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
RESOURCES = os.path.join(ROOT, "resources")
DOCS = os.path.join(ROOT, "docs", "artwork")

NAMES = {
    101: "skin_range12", 102: "wheel_pointer_strip", 103: "wheel_strip", 104: "knob_strip",
    106: "digit_strip", 107: "key_highlight", 108: "glow_dot", 109: "keyboard",
    110: "skin_range6", 111: "skin_range1", 112: "skin_range4", 113: "skin_range3",
    114: "skin_range2", 115: "button_toggle", 117: "skin_range24", 119: "keyboard_black_keys",
    120: "key_menu_glyphs", 121: "key_dot", 123: "button_constant", 124: "lamp_glow",
    126: "button_lock", 127: "button_copy", 128: "button_midi_wheel",
}


def draw_all():
    images = {}
    base = panel.SkinBase()
    for half_span, png, step in layout.RANGES:
        images[png] = base.skin(half_span, step)
    mask = dial.strip_mask()
    images[102] = np.concatenate([dial.pointer_frame(k, base.bezel, mask)
                                  for k in range(layout.POINTER_FRAMES)], axis=0)
    images[103] = wheel.strip()
    images[104] = knob.strip()
    images[106] = glyphs.digit_strip()
    images[107] = keyboard.highlight()
    images[108] = glyphs.glow_dot()
    images[109] = keyboard.white_keys()
    images[115] = buttons.toggle()
    images[119] = keyboard.black_keys()
    images[120] = glyphs.key_menu_sheet()
    images[121] = keyboard.key_dot()
    images[123] = buttons.constant_on()
    images[124] = glyphs.lamp_glow()
    images[126] = buttons.lock()
    images[127] = buttons.copy()
    images[128] = buttons.midi_wheel()
    return images


def write_rc():
    lines = ["// Sondrel editor artwork: one PNG resource per line, numbered as the editor loads them.",
             "// Drawn by tools/artwork/generate_artwork.py; rerun it to regenerate every file below."]
    lines += ['%d PNG "%s.png"' % (n, NAMES[n]) for n in sorted(NAMES)]
    with open(os.path.join(RESOURCES, "Sondrel.rc"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    text.check_faces()
    images = draw_all()
    os.makedirs(RESOURCES, exist_ok=True)
    os.makedirs(DOCS, exist_ok=True)
    for n, img in images.items():
        pngio.write_png(os.path.join(RESOURCES, NAMES[n] + ".png"), layer.to_rgba8(img))
    write_rc()
    # review images (not resources): straight from the 8-bit files' pixels
    pngio.write_png(os.path.join(DOCS, "preview.png"), layer.to_rgba8(preview.panel(images)))
    pngio.write_png(os.path.join(DOCS, "pointer_frames.png"), layer.to_rgba8(
        preview.frame_sheet(images[102], 252, [0, 12, 24, 36, 48, 60, 72, 84, 96], 3)))
    pngio.write_png(os.path.join(DOCS, "wheel_frames.png"), layer.to_rgba8(
        preview.frame_sheet(images[103], 168, [0, 1, 2, 3, 16, 32, 48, 64, 96, 127], 5)))
    pngio.write_png(os.path.join(DOCS, "knob_frames.png"), layer.to_rgba8(
        preview.frame_sheet(images[104], 35, list(range(0, 97, 8)) + [96], 13)))
    pngio.write_png(os.path.join(DOCS, "parts.png"), layer.to_rgba8(preview.parts_sheet(images)))
    print("wrote %d images to %s" % (len(images), RESOURCES))


if __name__ == "__main__":
    main()
