"""Where the editor puts each control (left, top, right, bottom in panel pixels) and the artwork
sizes those controls expect. Everything drawn into the skins is placed from these numbers."""

PANEL_W, PANEL_H = 656, 392

# Wheels: the control rectangle is one pointer-strip frame; the turning wheel sits at +49, +49 and the
# scale's centre (and the snap marker's circle, radius 119) at +133, +133.
WHEEL_RECTS = {"pitch": (27, 27, 294, 279), "formant": (363, 27, 630, 279)}
WHEEL_FRAME_W, WHEEL_FRAME_H, POINTER_FRAMES = 267, 252, 97
WHEEL_CENTRE = 133           # from the control's left and top
WHEEL_OFFSET = 49            # turning wheel's top-left from the control's left and top
WHEEL_SIZE, WHEEL_FRAMES = 168, 128
MARKER_RADIUS = 119
SCALE_START_DEG, SCALE_SWEEP_DEG = 135.0, 270.0   # screen angles, y down: lower left, clockwise

KNOB_SIZE, KNOB_FRAMES = 35, 97
KNOBS = {  # name: (rect, painted label)
    "smooth": ((231, 277, 266, 312), "Smooth"),
    "mix": ((275, 317, 310, 352), "Mix"),
    "gravity": ((11, 317, 46, 352), "Gravity"),
    "inertia": ((55, 277, 90, 312), "Inertia"),
    "gravityTimbre": ((381, 317, 416, 352), "Gravity"),
    "inertiaTimbre": ((479, 317, 514, 352), "Inertia"),
    "smoothTimbre": ((577, 317, 612, 352), "Smooth"),
}

KEYBOARD_RECT = (73, 337, 248, 361)
KEY_W, KEY_H = 175, 24
BLACK_ROW_W, BLACK_ROW_H, BLACK_ROW_X = 163, 14, 3
WHITE_KEYS, WHITE_PITCH = 29, 6
BLACK_STEPS = (8, 10, 7, 7, 10)
BLACK_KEYS = 20

RANGE_MENU_RECT = (9, 8, 49, 48)
KEY_MENU_RECT = (52, 368, 116, 385)
BUTTONS = {  # name: (rect, painted label or None)
    "snap": ((270, 10, 310, 50), "Snap"),
    "snapTimbre": ((606, 10, 646, 50), "Snap"),
    "preserveFormants": ((345, 10, 385, 50), "Timbre"),
    "constantOn": ((189, 368, 269, 386), None),
    "midiWheel": ((122, 368, 187, 384), None),
    "lock": ((305, 144, 351, 173), "Lock"),
    "copy": ((305, 268, 352, 291), "Copy"),
}
LAMP_RECT = (310, 206, 346, 242)

# Range entries 0..6: half-span shown by the menu, the PNG number of the skin and the label step.
RANGES = [  # (half span, png number, label step)
    (1, 111, 1), (2, 114, 1), (3, 113, 1), (4, 112, 1), (6, 110, 1), (12, 101, 1), (24, 117, 2),
]

DIGIT_CELL, DIGIT_H = 16, 32           # digit strip: 0-9, plus, minus, point at x = 16 g
KEY_GLYPH_W, KEY_GLYPH_H = 10, 12      # key menu sheet: letters row y 0, digits 1-8 row y 12

PALETTE = {
    "ink": (0.74, 0.78, 0.84, 1.0),          # panel lettering
    "ink_dim": (0.52, 0.56, 0.63, 1.0),
    "display": (0.80, 0.90, 1.00),           # glyphs of the readouts and menus
    "amber": (1.00, 0.66, 0.22),             # pointer, lit LEDs
    "blue_dot": (0.25, 0.58, 1.00),
    "highlight": (198 / 255, 213 / 255, 228 / 255),
}
