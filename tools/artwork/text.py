"""Text drawing with fixed faces and fixed rendering options, so every run draws the same glyphs."""
import math
import subprocess

import cairo

SANS = "Nimbus Sans"          # Helvetica-style face from fonts-urw-base35
NARROW = "Nimbus Sans Narrow"  # its condensed cut, for the small button texts


def check_faces():
    """Stops the run when fontconfig would substitute another face (the images would change)."""
    for family in (SANS, NARROW):
        found = subprocess.run(["fc-match", "-f", "%{family}", family + ":bold"],
                               capture_output=True, text=True).stdout
        if family not in found:
            raise SystemExit(f"font '{family}' not installed (apt-get install fonts-urw-base35); got '{found}'")


def set_face(ctx, family, size, bold=True):
    ctx.select_font_face(family, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    options = cairo.FontOptions()
    options.set_antialias(cairo.ANTIALIAS_GRAY)
    options.set_hint_style(cairo.HINT_STYLE_NONE)
    options.set_hint_metrics(cairo.HINT_METRICS_OFF)
    ctx.set_font_options(options)


def text_path(ctx, text, x, y, align="center", spacing=0.0):
    """Adds the outline of text to the path; y is the baseline, align left/center/right, spacing in px."""
    widths = [ctx.text_extents(ch).x_advance for ch in text]
    total = sum(widths) + spacing * max(len(text) - 1, 0)
    start = x - {"left": 0.0, "center": total / 2.0, "right": total}[align]
    for ch, adv in zip(text, widths):
        ctx.move_to(start, y)
        ctx.text_path(ch)
        start += adv + spacing


def ink_box(ctx, text):
    e = ctx.text_extents(text)
    return e.x_bearing, e.y_bearing, e.width, e.height


def printed_label(ctx, text, x, y, size, colour, align="center", family=SANS, spacing=0.4,
                  shadow=0.55):
    """Silk-screened panel lettering: the ink with a faint dark shadow below it."""
    set_face(ctx, family, size)
    ctx.save()
    ctx.new_path()
    text_path(ctx, text, x, y + 0.8, align, spacing)
    ctx.set_source_rgba(0.0, 0.0, 0.0, shadow)
    ctx.fill()
    ctx.new_path()
    text_path(ctx, text, x, y, align, spacing)
    ctx.set_source_rgba(*colour)
    ctx.fill()
    ctx.restore()


def arc_text(ctx, text, cx, cy, radius, centre_deg, size, colour, family=SANS, spacing=1.2,
             bottom=True):
    """Letters along a circle, centred at centre_deg (screen angle, y down); on the bottom of the
    circle they read left to right with their tops towards the centre."""
    set_face(ctx, family, size)
    advances = [ctx.text_extents(ch).x_advance for ch in text]
    total = sum(advances) + spacing * (len(text) - 1)
    direction = -1.0 if bottom else 1.0
    pos = -total / 2.0
    for ch, adv in zip(text, advances):
        mid = pos + adv / 2.0
        angle = math.radians(centre_deg) + direction * mid / radius
        ctx.save()
        ctx.translate(cx + radius * math.cos(angle), cy + radius * math.sin(angle))
        ctx.rotate(angle - math.pi / 2.0 if bottom else angle + math.pi / 2.0)
        ctx.new_path()
        ctx.move_to(-adv / 2.0, 0.0)
        ctx.text_path(ch)
        ctx.set_source_rgba(*colour)
        ctx.fill()
        ctx.restore()
        pos += adv + spacing
