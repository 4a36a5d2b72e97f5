#!/usr/bin/env bash
# Debian's jalv (its GTK 3 front end, which embeds X11 UIs through suil)
# opens the plug-in's UI from the installed bundle under Xvfb, on a JACK
# server with the dummy driver; a drag on the pitch wheel must move the
# pitch port. jalv prints the plug-in's control outputs, not the input ports
# its UI writes, so the port is read back through the plug-in: the pitch
# wheel's target (pitchTarget, the pitch port snapped) leaves the centre.
# Usage: jalv-ui.sh <installed lv2 folder>
set -u
lv2dir=$1
for program in jalv.gtk3 jackd xvfb-run xdotool; do
  if ! command -v "$program" >/dev/null; then
    echo "$program is not installed (packages jalv, jackd2, xvfb, xdotool)"
    exit 77
  fi
done
if [ -z "${SONDREL_JALV_DISPLAY:-}" ]; then
  SONDREL_JALV_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  sleep 1
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
export LV2_PATH=$lv2dir JACK_DEFAULT_SERVER="sondrel-jalv-$$" HOME="$work"
fail() {
  echo "FAILED: $*"
  echo "--- jalv's output ---"
  grep -v ' = ' "$work/jalv.log" | tail -n 20
  echo "--- last control outputs ---"
  tail -n 12 "$work/jalv.log"
  exit 1
}

timeout 120 jackd --no-realtime -d dummy -r 48000 -p 1024 >"$work/jack.log" 2>&1 &
pids+=($!)
sleep 2
timeout 120 jalv.gtk3 --print-controls --no-menu urn:tessaly:sondrel >"$work/jalv.log" 2>&1 </dev/null &
jalv=$!
pids+=("$jalv")

# jalv names its window after the plug-in; without the menu the panel fills it.
window=""
for _ in $(seq 60); do
  kill -0 "$jalv" 2>/dev/null || fail "jalv is no longer running"
  window=$(xdotool search --onlyvisible --name '^Sondrel$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && grep -q '^pitchTarget = ' "$work/jalv.log" && break
  sleep 0.5
done
[ -n "$window" ] || fail "no jalv window"
grep -q '^UI: *urn:tessaly:sondrel#ui' "$work/jalv.log" || fail "jalv did not pick the plug-in's UI"
grep -q 'suil error\|Failed to instantiate' "$work/jalv.log" && fail "the UI did not open"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -ge 656 ] && [ "$HEIGHT" -ge 392 ] || fail "the window is ${WIDTH}x$HEIGHT, smaller than the panel"
[ "$(tail -n 40 "$work/jalv.log" | grep '^pitchTarget = ' | tail -n 1)" = "pitchTarget = 0.500000" ] ||
  fail "the pitch wheel is not centred before the drag"

# Upwards from the middle of the pitch wheel (160, 153 on the panel), once
# suil has had a moment to show the embedded window.
sleep 1
x=$((X + 160))
y=$((Y + HEIGHT - 392 + 153))
xdotool mousemove "$x" "$y" mousedown 1 mousemove "$x" $((y - 15)) mousemove "$x" $((y - 30)) mouseup 1
moved=""
for _ in $(seq 40); do
  moved=$(tail -n 40 "$work/jalv.log" | grep '^pitchTarget = ' | tail -n 1 | awk '$3 > 0.51 { print $3 }')
  [ -n "$moved" ] && break
  sleep 0.25
done
[ -n "$moved" ] || fail "the drag did not move the pitch port"
echo "the pitch port moved: the wheel heads for $moved"
