"""Reads and edits the Ardour session of ardour-session.sh: Sondrel's saved
LV2 state (the 112-byte bank chunk, base64 in the plug-in's state.ttl), the
session range, and the pitch of the exported render."""
import base64, cmath, glob, math, os, re, struct, sys

CHUNK_KEY = '<urn:tessaly:sondrel#chunk>'
SEVEN_UP = struct.unpack('<f', struct.pack('<f', 19 / 24))[0]
THREE_UP = struct.unpack('<f', struct.pack('<f', 15 / 24))[0]


def fail(text):
    print(text)
    sys.exit(1)


def state_file(session, snapshot):
    xml = open(os.path.join(session, snapshot + '.ardour')).read()
    m = re.search(r'<Processor id="(\d+)" name="Sondrel"[^>]*type="lv2"[^>]*unique-id="urn:tessaly:sondrel"', xml)
    if not m:
        fail('no Sondrel LV2 processor in %s.ardour' % snapshot)
    tail = xml[m.end():]
    d = re.search(r'state-dir="([^"]+)"', tail)
    if not d:
        fail('Sondrel has no saved state in %s.ardour' % snapshot)
    return os.path.join(session, 'plugins', m.group(1), d.group(1), 'state.ttl')


def read_chunk(path):
    text = open(path).read()
    m = re.search(re.escape(CHUNK_KEY) + r'\s*"""([^"]*)"""\^\^xsd:base64Binary', text)
    if not m:
        fail('no chunk in ' + path)
    chunk = base64.b64decode(''.join(m.group(1).split()))
    if len(chunk) != 112:
        fail('the chunk has %d bytes, not 112' % len(chunk))
    return text, m, chunk


def values(chunk):
    return struct.unpack('<20f', chunk[4:84])


def name(chunk):
    return chunk[84:112].split(b'\0')[0].decode('latin-1')


def check_created(session):
    path = state_file(session, 'sondrel')
    text, m, chunk = read_chunk(path)
    v = values(chunk)
    if v[0] != SEVEN_UP or v[1] != 1.0 or name(chunk) != 'Default':
        fail('saved chunk: pitch %r mix %r name %r' % (v[0], v[1], name(chunk)))
    print('saved state: bank chunk of 112 bytes, pitch wheel %.7f, name %r' % (v[0], name(chunk)))
    renamed = chunk[:84] + b'Round trip'.ljust(28, b'\0')
    encoded = base64.b64encode(renamed).decode()
    open(path, 'w').write(text[:m.start(1)] + encoded + text[m.end(1):])
    # Two seconds at 44.1 kHz in Ardour's superclock units (282240000 per second).
    xml_path = os.path.join(session, 'sondrel.ardour')
    xml = open(xml_path).read()
    location = ('<Location id="999999" name="session" start="a0" end="a%d" flags="IsSessionRange" '
                'locked="0" timestamp="1" cue="0"/>' % (2 * 282240000))
    if '<Locations/>' in xml:
        xml = xml.replace('<Locations/>', '<Locations>' + location + '</Locations>')
    else:
        xml = xml.replace('<Locations>', '<Locations>' + location, 1)
    open(xml_path, 'w').write(xml)


def peak_hz(x, rate, low, high):
    n = len(x)
    w = [x[i] * (0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1))) for i in range(n)]

    def magnitude(f):
        step, z, s = cmath.exp(-2j * math.pi * f / rate), 1, 0
        for v in w:
            s += v * z
            z *= step
        return abs(s)
    best = max((magnitude(f), f) for f in range(low, high, 4))[1]
    return max((magnitude(best - 4 + 0.05 * k), best - 4 + 0.05 * k) for k in range(161))[1]


def check_render(path):
    b = open(path, 'rb').read()
    i = b.find(b'data')
    n = int.from_bytes(b[i + 4:i + 8], 'little')
    left = struct.unpack('<%df' % (n // 4), b[i + 8:i + 8 + n])[0::2]
    if len(left) < 60000 or max(abs(v) for v in left[20000:]) < 0.1:
        fail('the render is short or silent')
    hz = peak_hz(left[20000:60000], 44100, 300, 1200)
    semitones = 12 * math.log2(hz / 441)
    print('Ardour render: 441 Hz came out at %.2f Hz, %+.3f semitones' % (hz, semitones))
    if abs(semitones - 7) > 0.01:  # a cent
        fail('not shifted by +7 semitones')


def check_reloaded(session):
    _, _, chunk = read_chunk(state_file(session, 'reloaded'))
    v = values(chunk)
    print('state saved after the reload: pitch wheel %.7f, name %r' % (v[0], name(chunk)))
    if name(chunk) != 'Round trip':
        fail('the state put into the session did not come back through the reload')
    if v[0] != THREE_UP:
        fail('the pitch wheel moved after the reload is not in the state')


if __name__ == '__main__':
    {'check-created': check_created, 'check-render': check_render,
     'check-reloaded': check_reloaded}[sys.argv[1]](sys.argv[2])
