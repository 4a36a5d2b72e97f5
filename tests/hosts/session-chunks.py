#!/usr/bin/env python3
"""Reads and edits the Sondrel state chunks that Ardour keeps in a session file.

Ardour stores a VST 2.4 plug-in's state as the base64 text of the chunk the
plug-in gave it (<Processor type="lxvst"> <lxvst> <chunk>). Sondrel's bank
chunk is 112 bytes: a reserved word, then the program (20 little-endian
floats and a 28-byte name).

  session-chunks.py print SESSION.ardour
      one line per track with Sondrel: "chunk TRACK BYTES v0 .. v19 NAME"
  session-chunks.py edit SESSION.ardour TRACK INDEX VALUE
      sets value INDEX of TRACK's chunk to VALUE, in place; only the chunk
      changes, not Ardour's own copy of the parameter values
"""
import base64
import re
import struct
import sys

BANK_BYTES = 112
PROGRAM_OFFSET = 4
NAME_OFFSET = PROGRAM_OFFSET + 20 * 4


def chunks(text):
    """(track name, chunk match) for every Sondrel chunk, in file order."""
    found = []
    for route in re.finditer(r'<Route [^>]*?name="([^"]*)".*?</Route>', text, re.S):
        for processor in re.finditer(r'<Processor [^>]*name="Sondrel"[^>]*type="lxvst".*?</Processor>',
                                     route.group(0), re.S):
            chunk = re.search(r'<chunk[^>]*>([^<]*)</chunk>', processor.group(0))
            if chunk:
                start = route.start() + processor.start() + chunk.start(1)
                found.append((route.group(1), start, start + len(chunk.group(1))))
    return found


def decode(text, start, end):
    data = base64.b64decode(text[start:end])
    if len(data) != BANK_BYTES:
        sys.exit(f"a Sondrel chunk of {len(data)} bytes, not {BANK_BYTES}")
    values = struct.unpack_from("<20f", data, PROGRAM_OFFSET)
    name = data[NAME_OFFSET:].split(b"\0")[0].decode("latin-1")
    return data, values, name


def main(argv):
    if len(argv) == 3 and argv[1] == "print":
        text = open(argv[2], encoding="utf-8").read()
        for track, start, end in chunks(text):
            data, values, name = decode(text, start, end)
            print("chunk", track, len(data), " ".join(f"{v:.9g}" for v in values), name)
        return 0
    if len(argv) == 6 and argv[1] == "edit":
        path, track_wanted, index, value = argv[2], argv[3], int(argv[4]), float(argv[5])
        text = open(path, encoding="utf-8").read()
        for track, start, end in chunks(text):
            if track == track_wanted:
                data = bytearray(decode(text, start, end)[0])
                struct.pack_into("<f", data, PROGRAM_OFFSET + 4 * index, value)
                text = text[:start] + base64.b64encode(bytes(data)).decode("ascii") + text[end:]
                open(path, "w", encoding="utf-8").write(text)
                return 0
        sys.exit(f"no Sondrel chunk on the track {track_wanted}")
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
