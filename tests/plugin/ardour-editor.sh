#!/usr/bin/env bash
# Opens the plug-in's editor in Debian's Ardour 7 (its GUI, under a virtual X
# display of its own, on a JACK server with the dummy driver) and saves a
# screenshot of the editor window as Ardour shows it.
#
# The session is made by Ardour's own Lua session tool: one audio track with
# the plug-in inserted. Ardour then opens it; the script answers its start-up
# dialogs, shows the mixer and double-clicks the plug-in in the track's strip,
# which opens the plug-in's own editor window. The screen size is fixed, so
# the strip is always at the same place. The script then drags on the pitch
# wheel and a knob, takes a second picture (which must differ) and checks
# that Ardour is still running at every step.
#
# Usage: ardour-editor.sh <Sondrel.so> <sondrel-window-shot> <out-dir> [NAME WxH]
# (NAME and WxH: another plug-in's name and editor size, to try the script on
# the kit's test plug-in; the defaults are Sondrel and 656x392.)
# Writes <out-dir>/ardour-editor.png (the editor as opened),
# ardour-editor-dragged.png (after the drags) and ardour-screen.png (the whole
# screen at the end). Exit 77 when Ardour or JACK is missing.
set -u
module=$(realpath "$1")
shot=$(realpath "$2")
out=$(realpath -m "$3")
name=${4:-Sondrel}
size=${5:-656x392}
for program in ardour ardour7-lua jackd xvfb-run xdotool; do
  if ! command -v "$program" >/dev/null; then
    echo "$program is not installed (packages ardour, jackd2, xvfb, xdotool)"
    exit 77
  fi
done
if [ -z "${SONDREL_ARDOUR_DISPLAY:-}" ]; then
  SONDREL_ARDOUR_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$@"
fi
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  sleep 1
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  [ -n "${SONDREL_ARDOUR_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config"
export LXVST_PATH="$work/vst" JACK_DEFAULT_SERVER="sondrel-$$"
mkdir -p "$HOME/.config/ardour7" "$LXVST_PATH"
touch "$HOME/.config/ardour7/.a7" # no first-run wizard
cp "$module" "$LXVST_PATH/$(basename "$module")"

fail() {
  echo "FAILED: $*"
  "$shot" "$out/ardour-screen.png" 2>/dev/null
  echo "--- Ardour's output ---"
  tail -n 40 "$work/ardour.log" 2>/dev/null
  exit 1
}
alive() { kill -0 "$ardour" 2>/dev/null || fail "Ardour is no longer running ($1)"; }
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst-scanner -f "$LXVST_PATH/$(basename "$module")" \
  >"$work/scan.log" 2>&1 || { cat "$work/scan.log"; fail "the scanner failed"; }
timeout 600 jackd --no-realtime -d dummy -r 48000 -p 1024 >"$work/jack.log" 2>&1 &
pids+=($!)
sleep 2

cat >"$work/make-session.lua" <<EOF
AudioEngine:set_backend("JACK", "", "")
assert(create_session("$work/session", "sondrel", 48000))
local tracks = Session:new_audio_track(1, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
for t in tracks:iter() do
  local p = ARDOUR.LuaAPI.new_plugin(Session, "$name", ARDOUR.PluginType.LXVST, "")
  assert(not p:isnil(), "Ardour does not know the plug-in")
  assert(t:add_processor_by_index(p, 0, nil, true) == 0)
end
Session:save_state("", false, false, false, false, false)
close_session()
print("session made")
EOF
# The Lua tool's first connection to a just-started JACK server now and then
# fails; a second attempt on a clean folder succeeds.
for attempt in 1 2 3; do
  rm -rf "$work/session"
  timeout 180 ardour7-lua "$work/make-session.lua" >"$work/session.log" 2>&1
  grep -q "session made" "$work/session.log" && break
  sleep 2
done
grep -q "session made" "$work/session.log" || { cat "$work/session.log"; fail "no session"; }

timeout 600 ardour -n -a "$work/session/sondrel.ardour" >"$work/ardour.log" 2>&1 &
ardour=$!
pids+=("$ardour")

# Start-up: the engine dialog (JACK is picked from its list of audio systems,
# then its button connects to the running server) and perhaps a note that the
# audio device changed (answered with Return); then the main window, 1000
# pixels wide or more. All of Ardour's own windows are named "Ardour".
main=""
for _ in $(seq 120); do
  alive "starting"
  for id in $(xdotool search --onlyvisible --name "^Ardour$" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if [ "$WIDTH" -ge 1000 ]; then main=$id; fi
  done
  [ -z "$main" ] || break
  dialog=$(xdotool search --onlyvisible --name "^Audio/MIDI Setup$" 2>/dev/null | head -n 1)
  if [ -n "$dialog" ]; then
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool mousemove $((X + 287)) $((Y + 50)) click 1 # the audio system list
    sleep 1
    xdotool mousemove $((X + 239)) $((Y + 72)) click 1 # its second entry, JACK
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool mousemove $((X + WIDTH - 60)) $((Y + HEIGHT - 30)) click 1 # "Connect to JACK"
    sleep 5
    continue
  fi
  note=$(xdotool search --onlyvisible --name "^Ardour$" 2>/dev/null | head -n 1)
  if [ -n "$note" ]; then
    xdotool windowfocus "$note" key Return 2>/dev/null
    sleep 2
    continue
  fi
  sleep 1
done
[ -n "$main" ] || fail "Ardour's main window did not appear"
sleep 3
alive "session loaded"

xdotool key alt+m # the mixer, in the main window
sleep 3
# The track's strip is the first one; the plug-in is the first processor in it.
xdotool mousemove 330 215 click --repeat 2 --delay 80 1
editor=""
for _ in $(seq 40); do
  editor=$("$shot" --find "$size") && break
  sleep 0.5
done
[ -n "$editor" ] || fail "no $size editor window appeared"
alive "editor opened"
sleep 3 # Ardour's idle and our own timer have drawn it many times over
"$shot" "$out/ardour-editor.png" "$editor" || fail "cannot read the editor window"

# Drags upwards on the pitch wheel (centre 160, 153 of the panel) and on the
# Smooth knob (248, 294); on a smaller test panel, in its knob (40, 40).
eval "$(xdotool getwindowgeometry --shell "$editor")"
if [ "$size" = 656x392 ]; then points="160,153 248,294"; else points="40,40"; fi
for point in $points; do
  cx=$((X + ${point%,*}))
  cy=$((Y + ${point#*,}))
  xdotool mousemove "$cx" "$cy" mousedown 1 mousemove "$cx" $((cy - 20)) mousemove "$cx" $((cy - 40)) mouseup 1
  sleep 1
done
sleep 1
alive "after the drags"
"$shot" "$out/ardour-editor-dragged.png" "$editor" || fail "cannot read the editor window after the drags"
if cmp -s "$out/ardour-editor.png" "$out/ardour-editor-dragged.png"; then
  fail "the drags changed nothing on screen"
fi
"$shot" "$out/ardour-screen.png"
alive "at the end"
echo "Ardour opened the editor: $out/ardour-editor.png (after the drags: $out/ardour-editor-dragged.png; the screen: $out/ardour-screen.png)"
exit 0
