#!/usr/bin/env bash
# A headless Ardour 7 session through Sondrel.so, at 48 and 96 kHz.
#
# For each rate, with Debian's ardour7-lua on Ardour's "None (Dummy)" engine:
#  1. create-session.lua makes a session: a tone on two tracks, Sondrel on
#     each, a pitch shift on one and Mix 0 on the other, saved;
#  2. render-session.lua loads it in a fresh process, reports what came back
#     of the plug-ins, and exports the timeline;
#  3. host_export_check measures the export: the shift (against the ideal
#     ratio and against our own host, sondrel-render, on the same tone), the
#     latency compensation, and the dry path sample for sample.
# At 48 kHz, once more with the saved chunk of the shifted track edited (and
# Ardour's own copy of the parameter values left alone): the reloaded
# plug-in must report the edited value, so its state comes from its chunk.
#
# Every Ardour process runs under a timeout, in a scratch home folder.
# Exit 0: all held; 1: a check failed; 77: Ardour is not installed.
# Usage: ardour-session.sh <Sondrel.so> <host_export_check> <sondrel-render>
set -u
module=$1
check=$2
render=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lua=/usr/bin/ardour7-lua
scanner=/usr/lib/ardour7/ardour-vst-scanner
if [ ! -x "$lua" ] || [ ! -x "$scanner" ]; then
  echo "Ardour 7 is not installed (package ardour: ardour7-lua, ardour-vst-scanner)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "FAILED: $*"; fail=1; }

# Ardour reads plug-ins from the LXVST path and its scanner's cache, and
# export presets from the user's configuration folder.
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config"
export LXVST_PATH="$work/vst"
mkdir -p "$LXVST_PATH" "$XDG_CONFIG_HOME/ardour7/export"
cp "$module" "$LXVST_PATH/Sondrel.so"
# Ardour takes the scanner's cache only when it is not older than the module;
# the cache's time stamp is in whole seconds, so the module must not be newer.
touch -d "@$(($(date +%s) - 10))" "$LXVST_PATH/Sondrel.so"
cp "$here/float-wav.preset" "$XDG_CONFIG_HOME/ardour7/export/"
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -f "$LXVST_PATH/Sondrel.so" >"$work/scan.txt" 2>&1 ||
  { cat "$work/scan.txt"; echo "FAILED: Ardour's scanner"; exit 1; }

# ardour7-lua SCRIPT ARGS...: output in $work/out.txt (printed), fails unless
# the script printed its last line, MARKER.
run_lua() {
  local marker=$1; shift
  local script=$1; shift
  timeout 180 "$lua" "$here/$script" "$@" >"$work/out.txt" 2>&1 </dev/null
  local rc=$?
  grep -v -E '^\s*$|Ignored format .*MP3|Reasonable Synth|Emulate VST Bypass|call slot via functor|midnam|parser error|^\^$' \
    "$work/out.txt" | sed 's/^/  /'
  [ $rc -eq 0 ] && grep -q "^$marker" "$work/out.txt" || { problem "$script $* (exit $rc)"; return 1; }
}
field() { grep "^$1 " "$work/out.txt" | head -n 1 | cut -d' ' -f"$2"-; }

# The pitch wheel at +7 semitones: Range is 24 semitones wide by default and
# the wheel's centre is 0.5. Written as the single-precision value it becomes.
semitones=7
float_text() { python3 -c 'import struct, sys; print("%.9g" % struct.unpack("<f", struct.pack("<f", float(sys.argv[1])))[0])' "$1"; }
pitch_value=$(float_text "$(awk -v s=$semitones 'BEGIN { printf "%.12f", 0.5 + s / 24 }')")
edited_value=0.625 # +3 semitones

# rate, latency Sondrel reports at that rate, tone frequency
cases="48000 2048 480
96000 4096 480"
while read -r rate latency hz; do
  echo "== $rate Hz"
  session="$work/session-$rate"
  run_lua created create-session.lua "$session" "$rate" "$hz" "$pitch_value" || continue
  source=$(field source 2)
  run_lua rendered render-session.lua "$session" "$work/export-$rate" 2.5 || continue
  shifted=$(field "parameters Shifted" 3)
  dry=$(field "parameters Dry" 3)
  # Values 0..18 (19 is reserved): the shifted track's wheel, the dry track's Mix.
  read -r -a values <<<"$shifted"
  [ "${values[0]}" = "$pitch_value" ] || problem "the reloaded pitch wheel is ${values[0]}, not $pitch_value"
  read -r -a values <<<"$dry"
  [ "${values[1]}" = 0 ] || problem "the reloaded Mix of the dry track is ${values[1]}, not 0"
  for track in Shifted Dry; do
    reported=$(field "latency $track" 3)
    [ "$reported" = "$latency" ] || problem "Ardour reads a latency of $reported from $track's Sondrel, not $latency"
  done
  # What Ardour saved: a 112-byte chunk per plug-in, holding what came back.
  python3 "$here/session-chunks.py" print "$session/sondrel.ardour" >"$work/chunks.txt" || problem "reading the chunks"
  sed 's/^/  /' "$work/chunks.txt"
  for track in Shifted Dry; do
    saved=$(grep "^chunk $track 112 " "$work/chunks.txt" | cut -d' ' -f4-22)
    [ -n "$saved" ] || { problem "no 112-byte chunk for $track"; continue; }
    reloaded=$(field "parameters $track" 3 | cut -d' ' -f1-19)
    [ "$saved" = "$reloaded" ] || problem "$track: the reloaded values are not the saved chunk's"
  done

  export_file=$(ls "$work/export-$rate"/*.wav 2>/dev/null | head -n 1)
  [ -n "$export_file" ] || { problem "the export wrote no WAV file"; continue; }
  "$render" --quiet "$module" "$source" "$work/reference-$rate.wav" --set "0=$pitch_value" --compensate-latency \
    >/dev/null || { problem "sondrel-render on the tone"; continue; }
  "$check" "$export_file" "$source" $((rate / 2)) "$semitones" "$latency" "$work/reference-$rate.wav" |
    sed 's/^/  /'
  [ "${PIPESTATUS[0]}" -eq 0 ] || problem "the export at $rate Hz"

  if [ "$rate" = 48000 ]; then
    echo "== $rate Hz, the shifted track's chunk edited to $edited_value"
    cp -r "$session" "$session-edited"
    python3 "$here/session-chunks.py" edit "$session-edited/sondrel.ardour" Shifted 0 "$edited_value" ||
      problem "editing the chunk"
    grep -q "name=\"Sondrel\" [^>]*value=\"0.791666" "$session-edited/sondrel.ardour" ||
      problem "Ardour's own copy of the wheel value is not in the session file"
    run_lua rendered render-session.lua "$session-edited" "$work/none" 0 || continue
    read -r -a values <<<"$(field "parameters Shifted" 3)"
    [ "${values[0]}" = "$edited_value" ] ||
      problem "the reloaded pitch wheel is ${values[0]}: the state did not come from the chunk ($edited_value)"
  fi
done <<<"$cases"
[ $fail -eq 0 ] && echo "the Ardour session checks passed"
exit $fail
