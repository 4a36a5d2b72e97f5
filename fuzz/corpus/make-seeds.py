#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into the folders beside this script.

Each seed is a short, valid session in the byte encoding that the target's
FuzzInput reads (see fuzz/*.cpp); the fuzzer mutates from there. Run it again
after changing a target's encoding."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
DEFAULTS = [0.5, 1.0, 0.5, 0.5, 1.0, 0.0, 0.71428573, 1.0, 0.48979592, 0.1875,
            0.0, 1.0, 0.5, 0.5, 0.5, 1.0, 0.0, 1.0, 1.0, 1.0]


def program(values=DEFAULTS, name=b"Seed"):
    return struct.pack("<20f", *values) + name.ljust(28, b"\0")


def block(shape=0, frames=512, kind=1, period=40):
    return bytes([shape]) + struct.pack("<H", frames) + bytes([kind, period])


def write(target, name, data):
    folder = os.path.join(here, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# chunk_fuzzer: mode byte (size choice << 1 | isPreset), skip byte, chunk bytes,
# block count, blocks. Size choices: 0 = 108, 1 = 112, 2 = 104, 3 = 80, 4 = 1100,
# 5 = 1096, 6 = 84, 7 = 1104.
def chunk_seed(choice, is_preset, body, blocks=2):
    return (bytes([choice << 1 | is_preset, 0]) + body + bytes([blocks - 1]) +
            b"".join(block(shape=s, kind=k) for s, k in [(0, 3), (1, 2), (3, 1), (4, 3)][:blocks]))


shifted = list(DEFAULTS)
shifted[0], shifted[6], shifted[10], shifted[12], shifted[16] = 0.9, 0.85714287, 1.0, 0.2, 1.0
write("chunk_fuzzer", "program-108", chunk_seed(0, 1, program(shifted)))
write("chunk_fuzzer", "bank-112", chunk_seed(1, 0, struct.pack("<i", 7) + program()))
write("chunk_fuzzer", "bank-108-older", chunk_seed(2, 0, struct.pack("<i", 0) + program()[:104]))
write("chunk_fuzzer", "program-80", chunk_seed(3, 1, program()[:80]))
old = [0.5] * 275
old[6], old[8], old[9] = 5.0, 24.0, 0.0
write("chunk_fuzzer", "program-1100", chunk_seed(4, 1, struct.pack("<275f", *old)))
write("chunk_fuzzer", "bank-1104", chunk_seed(7, 0, struct.pack("<i", 0) + struct.pack("<275f", *old)))
nan = struct.unpack("<f", struct.pack("<I", 0x7FC00000))[0]
write("chunk_fuzzer", "program-nan", chunk_seed(0, 1, program([nan, float("inf"), -1e30, 1e30] * 5), 3))

# parameter_fuzzer: op byte (0..3 set, 5..7 process, 8 program, 9 rate, 10 block
# size, 11 name); an index is a selector byte (>= 16) then the index byte; a float
# is a kind byte (< 40 a table entry, 120.. a u16 fraction).
def set_param(index, fraction):
    return bytes([0, 16, index, 200]) + struct.pack("<H", int(fraction * 65535))


def set_special(index, table_entry):
    return bytes([1, 16, index, table_entry])


sweep = b"".join(set_param(i, 0.3 + 0.03 * i) for i in range(20)) + bytes([5]) + block(frames=1024)
write("parameter_fuzzer", "sweep", sweep + bytes([6]) + block(frames=700, kind=2))
write("parameter_fuzzer", "extreme-values",
      b"".join(set_special(i, e) for i, e in [(0, 0), (1, 4), (2, 5), (3, 6), (4, 11), (6, 25), (8, 13),
                                              (9, 14), (12, 2), (13, 30)]) + bytes([5]) + block())
write("parameter_fuzzer", "rates",
      bytes([9, 37]) + bytes([5]) + block(frames=1024) + bytes([9, 38]) + bytes([7]) + block(frames=256) +
      bytes([9, 19]) + bytes([9, 36]) + bytes([8, 16, 0]) + bytes([5]) + block())
write("parameter_fuzzer", "names", bytes([11, 40]) + b"A very long program name indeed, past 27" +
      bytes([16, 0]) + bytes([10, 0, 2, 0, 0]) + bytes([5]) + block(frames=64))


# events_fuzzer: first byte bit 0 = eight-voice mode; op byte (0..1 events,
# 2..4 process, 5 switch). An event: kind byte (3 keeps the MIDI bytes as given),
# delta byte, 16 data bytes (MIDI bytes at 8..10); then one byte per
# pointer (non-zero), the declared-count byte and a 4-byte reserved word.
def midi_event(kind, status, d1, d2):
    return bytes([kind, 0]) + bytes(8) + bytes([status, d1, d2, 0]) + bytes(4)


def events(messages):
    body = bytes([0, len(messages)]) + b"".join(midi_event(*m) for m in messages)
    return body + bytes([1] * len(messages)) + bytes([0]) + bytes(4)


chord = events([(3, 0x90, 60, 100), (3, 0x90, 64, 100), (3, 0x90, 67, 90), (3, 0xE0, 0, 0x50)])
write("events_fuzzer", "chord", bytes([1]) + chord + (bytes([2]) + block(frames=1024)) * 4 +
      events([(3, 0x80, 64, 0), (3, 0x90, 60, 0)]) + (bytes([3]) + block(frames=1024)) * 2)
write("events_fuzzer", "constant", bytes([0]) + events([(3, 0x90, 48, 100)]) + bytes([2]) + block(frames=1024) +
      events([(3, 0x90, 72, 100), (3, 0xB0, 7, 100)]) + bytes([2]) + block(frames=1024))


# preset_file_fuzzer: .fxp and .fxb files as hosts write them.
def fxp_chunk(chunk, magic=b"FPCh"):
    header = b"CcnK" + struct.pack(">I", 52 + 4 + len(chunk)) + magic + struct.pack(">iiii", 1, 0x5364726C, 1, 20)
    return header + b"Seed".ljust(28, b"\0") + struct.pack(">i", len(chunk)) + chunk


def fxp_params(values):
    header = b"CcnK" + struct.pack(">I", 48 + 4 * len(values)) + b"FxCk" + struct.pack(">iiii", 1, 0x5364726C, 1,
                                                                                       len(values))
    return header + b"Seed".ljust(28, b"\0") + struct.pack(">%df" % len(values), *values)


def fxb_chunk(chunk, version=2):
    header = b"CcnK" + struct.pack(">I", 152 + 4 + len(chunk)) + b"FBCh" + struct.pack(">iiii", version, 0x5364726C,
                                                                                       1, 1)
    return header + struct.pack(">i", 0) + bytes(124) + struct.pack(">i", len(chunk)) + chunk


def fxb_params(values):
    body = fxp_params(values)
    header = b"CcnK" + struct.pack(">I", 148 + len(body)) + b"FxBk" + struct.pack(">iiii", 1, 0x5364726C, 1, 1)
    return header + bytes(128) + body


write("preset_file_fuzzer", "program-chunk.fxp", fxp_chunk(program(shifted)))
write("preset_file_fuzzer", "bank-chunk.fxb", fxb_chunk(struct.pack("<i", 0) + program()))
write("preset_file_fuzzer", "program-params.fxp", fxp_params(DEFAULTS))
write("preset_file_fuzzer", "bank-params.fxb", fxb_params(shifted))
write("preset_file_fuzzer", "old-1100.fxp", fxp_chunk(struct.pack("<275f", *old)))


# dispatcher_fuzzer: op byte (3..7 dispatch, 1..2 process, 0 parameter); a
# dispatch is opcode byte, index (selector >= 16, index byte), value byte,
# for integer opcodes a selector >= 32 and a small value, the option float
# (a table entry), and for text opcodes a length byte and the text.
def dispatch(opcode, index=0, integer=None, opt_entry=19, text=None):
    body = bytes([3, opcode, 16, index, 0])
    if integer is not None:
        body += bytes([32, integer])
    body += bytes([opt_entry])
    if text is not None:
        body += bytes([len(text)]) + text
    return body


write("dispatcher_fuzzer", "host-start",
      dispatch(10, opt_entry=37) + dispatch(11, integer=2) + dispatch(12, integer=1) + dispatch(51, text=b"receiveVstMidiEvent") +
      dispatch(8, index=12) + dispatch(33, index=1) + dispatch(34, index=2) + dispatch(45) + dispatch(47) +
      dispatch(48) + dispatch(58) + dispatch(35) + bytes([1]) + block(frames=512))
write("dispatcher_fuzzer", "programs",
      dispatch(4, text=b"A name longer than twenty-seven characters") + dispatch(5) + dispatch(29, integer=0) +
      dispatch(2, integer=0) + dispatch(3) + dispatch(67) + dispatch(68) + dispatch(23, index=1) +
      bytes([2]) + block(frames=256) + dispatch(12, integer=0) + dispatch(43, integer=3, opt_entry=38) +
      dispatch(12, integer=1) + bytes([1]) + block(frames=1024))
write("dispatcher_fuzzer", "editor-and-rest",
      dispatch(13) + dispatch(19) + dispatch(15) + dispatch(26, index=3) + dispatch(42) + dispatch(69) +
      dispatch(44, integer=1) + dispatch(52) + dispatch(71) + dispatch(72) + dispatch(77, integer=1) +
      dispatch(78) + dispatch(79) + bytes([1]) + block(frames=512))
