#!/usr/bin/env bash
# Runs Debian's Ardour 7 VST scanner on the built module and checks what it
# recorded about it: name, vendor, unique ID ('Sdrl' = 1399091820), category
# and the 2 in / 2 out shape. A recording proxy module in front of the plug-in
# logs the opcodes the scanner sends; they are printed for the record.
# Usage: ardour-scan.sh <Sondrel.so> <recording-proxy.so>
set -u
module=$1
proxy=$2
scanner=/usr/lib/ardour7/ardour-vst-scanner
if [ ! -x "$scanner" ]; then
  echo "Ardour's VST scanner is not installed (package ardour)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
fail=0
run_scanner() {
  HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" LD_LIBRARY_PATH=/usr/lib/ardour7 \
    timeout 120 "$scanner" -v -f "$1" >"$work/out.txt" 2>&1
}
expect() {
  if ! grep -q -- "$1" "$2"; then
    echo "missing in $(basename "$2"): $1"
    fail=1
  fi
}

cp "$module" "$work/Sondrel.so"
if ! run_scanner "$work/Sondrel.so"; then
  echo "scanner failed:"; cat "$work/out.txt"; exit 1
fi
cat "$work/out.txt"
cache=$(find "$work/home" -name '*.v2i' | head -n 1)
if [ -z "$cache" ]; then
  echo "the scanner wrote no cache file"; exit 1
fi
for file in "$work/out.txt" "$cache"; do
  expect 'name="Sondrel"' "$file"
  expect 'creator="Tessaly"' "$file"
  expect 'id="1399091820"' "$file"
  expect 'category="Effect"' "$file"
  expect 'n_inputs="2"' "$file"
  expect 'n_outputs="2"' "$file"
  expect 'is_instrument="0"' "$file"
  expect 'can_process_replace="1"' "$file"
  expect 'n_midi_inputs="1"' "$file"
done
expect "Found Plugin: 'lrdS' Sondrel" "$work/out.txt"

# The same scan through the recording proxy: which opcodes does Ardour send?
cp "$proxy" "$work/SondrelProxy.so"
rm -rf "$work/home/.cache"
log="$work/opcodes.log"
if ! SONDREL_PROXY_LOG="$log" run_scanner "$work/SondrelProxy.so"; then
  echo "scanner failed on the proxy:"; cat "$work/out.txt"; exit 1
fi
expect 'id="1399091820"' "$work/out.txt"
echo "--- calls seen through the proxy (direction opcode index value) ---"
cat "$log"
for opcode in 0 1; do # effOpen and effClose
  if ! grep -q "^effect $opcode " "$log"; then
    echo "the scanner never sent opcode $opcode"
    fail=1
  fi
done
exit $fail
