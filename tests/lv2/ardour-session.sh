#!/usr/bin/env bash
# A headless Ardour 7 session with the installed LV2 plug-in: created, saved,
# rendered by Ardour's own export tool, reloaded and saved again. Checks that
# the saved state is the bank chunk with the settings, that the render is a
# 441 Hz tone shifted up 7 semitones, and that a state put into the saved
# session (a program name no port carries) comes back through a reload.
# Usage: ardour-session.sh <installed lv2 folder>
set -u
lv2dir=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for tool in ardour7-lua ardour7-export python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (packages ardour, python3)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export LV2_PATH=$lv2dir SONDREL_SESSION_DIR=$work/session
session=$work/session

ardour() {
  if ! timeout 120 "$@" >"$work/out.txt" 2>&1; then
    echo "failed: $*"; cat "$work/out.txt"; exit 1
  fi
  grep -v '^\[' "$work/out.txt" || true
}

ardour ardour7-lua "$here/ardour/create-session.lua"

# The saved state; then a program name is put into it, and the session gets
# the range the export renders (the Lua API cannot create a session range).
python3 "$here/ardour/session-state.py" check-created "$session" || exit 1

ardour ardour7-export -b float -o "$work/render.wav" "$session" sondrel
python3 "$here/ardour/session-state.py" check-render "$work/render.wav" || exit 1

ardour ardour7-lua "$here/ardour/reload-session.lua"
grep -q 'pitchWheel 0.79166668' "$work/out.txt" || { echo "the reloaded pitch wheel is not +7 semitones"; exit 1; }
python3 "$here/ardour/session-state.py" check-reloaded "$session" || exit 1
echo "Ardour session: created, rendered, reloaded and saved again"
