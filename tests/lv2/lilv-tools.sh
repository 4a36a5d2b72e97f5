#!/usr/bin/env bash
# Debian's lilv tools on the installed bundle: sordi parses each Turtle file,
# lv2info finds and describes the plug-in, lv2apply renders a tone through it,
# and that render equals, bit for bit, sondrel-render's render of the same
# tone and settings through the VST build.
# Usage: lilv-tools.sh <installed lv2 folder> <sondrel-render> <VST Sondrel.so>
set -u
lv2dir=$1
render=$2
vst=$3
for tool in lv2info lv2apply python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (packages lilv-utils, python3)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LV2_PATH=$lv2dir
fail=0
expect() {
  if ! grep -Eq -- "$1" "$2"; then
    echo "missing in $(basename "$2"): $1"
    fail=1
  fi
}

# Every Turtle file parses on its own, strictly (sordi, from the package of that name).
if command -v sordi >/dev/null; then
  for ttl in "$lv2dir"/Sondrel.lv2/*.ttl; do
    if ! sordi "$ttl" "file://$lv2dir/Sondrel.lv2/" >/dev/null 2>"$work/sordi.txt"; then
      echo "sordi cannot read $(basename "$ttl"):"; cat "$work/sordi.txt"; fail=1
    fi
  done
else
  echo "sordi is not installed (package sordi): the Turtle files were not parsed on their own"
  fail=1
fi

if ! lv2info urn:tessaly:sondrel >"$work/info.txt" 2>&1; then
  echo "lv2info failed:"; cat "$work/info.txt"; exit 1
fi
expect 'Name:[[:space:]]+Sondrel$' "$work/info.txt"
expect 'Bundle:[[:space:]]+file://'"$lv2dir"'/Sondrel.lv2/' "$work/info.txt"
expect 'Has latency:[[:space:]]+yes, reported by port 25' "$work/info.txt"
expect 'Extension Data:[[:space:]]+http://lv2plug.in/ns/ext/state#interface' "$work/info.txt"
expect '^[[:space:]]+Default$' "$work/info.txt"
expect 'Symbol:[[:space:]]+pitchWheel' "$work/info.txt"
expect 'Symbol:[[:space:]]+midiIn' "$work/info.txt"

# A 441 Hz stereo tone as 32-bit float WAV.
python3 - "$work/tone.wav" <<'PY'
import math, struct, sys
rate, frames = 44100, 66150
data = b''.join(struct.pack('<ff', 0.5 * math.sin(2 * math.pi * 441 * t / rate),
                            0.3 * math.sin(2 * math.pi * 330.75 * t / rate)) for t in range(frames))
fmt = struct.pack('<HHIIHH', 3, 2, rate, rate * 8, 8, 32)
with open(sys.argv[1], 'wb') as f:
    f.write(b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + len(data)) + b'WAVE')
    f.write(b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data)
PY

# +7 semitones on the default span, three quarters wet, formants preserved.
if ! lv2apply -i "$work/tone.wav" -o "$work/lv2.wav" -c pitchWheel 0.7916667 -c mix 0.75 \
    -c preserveFormants 1 urn:tessaly:sondrel >"$work/apply.txt" 2>&1; then
  echo "lv2apply failed:"; cat "$work/apply.txt"; exit 1
fi
if ! "$render" --quiet --set 0=0.7916667 --set 1=0.75 --set 10=1 "$vst" "$work/tone.wav" "$work/vst.wav" \
    >"$work/render.txt" 2>&1; then
  echo "sondrel-render failed:"; cat "$work/render.txt"; exit 1
fi

python3 - "$work/lv2.wav" "$work/vst.wav" <<'PY' || fail=1
import struct, sys
def samples(path):
    b = open(path, 'rb').read()
    i = b.find(b'data')
    n = int.from_bytes(b[i + 4:i + 8], 'little')
    return b[i + 8:i + 8 + n]
lv2, vst = samples(sys.argv[1]), samples(sys.argv[2])
values = struct.unpack('<%df' % (len(lv2) // 4), lv2)
peak = max(abs(v) for v in values)
print('lv2apply: %d samples, peak %.3f; sondrel-render: %d samples' % (len(lv2) // 4, peak, len(vst) // 4))
if len(lv2) != len(vst) or lv2 != vst:
    first = next((k for k in range(0, min(len(lv2), len(vst)), 4) if lv2[k:k + 4] != vst[k:k + 4]), None)
    print('the renders differ (lengths %d, %d; first differing sample %s)' % (len(lv2), len(vst), first // 4 if first is not None else None))
    sys.exit(1)
if peak < 0.1:
    print('the render is (nearly) silent')
    sys.exit(1)
print('identical')
PY
exit $fail
