#!/usr/bin/env bash
# Runs a window test under its own virtual X display. Windows programs run in
# a Wine prefix of their own (per architecture), stopped afterwards: a Wine
# session that outlives its display (or one shared with other tests) cannot
# open windows on a new one.
#   run-windowed.sh native <program> [args]
#   run-windowed.sh wine <prefix-name> <program> [args]
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
mode=$1
shift
if [ "$mode" = native ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
fi
name=$1
shift
export SONDREL_WINEPREFIX="$here/.deps/wineprefix-$name"
export WINEPREFIX="$SONDREL_WINEPREFIX"
status=0
xvfb-run -a -s "-screen 0 1024x768x24" "$here/scripts/wine-run.sh" "$@" || status=$?
wineserver -k 2>/dev/null || true
exit $status
