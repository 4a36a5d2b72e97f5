#!/usr/bin/env bash
# Runs a Windows executable under Wine, headless and quiet, in the project's own
# Wine prefix (created on first use). Used by CTest as the cross-compiling emulator.
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${SONDREL_WINEPREFIX:-$here/.deps/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko install prompts; no display needed for console programs.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Several tests may start at once on a fresh machine: one creates the prefix.
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      mkdir -p "$WINEPREFIX"
      DISPLAY= wineboot --init >/dev/null 2>&1 || true
      wineserver -w || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
[ $# -gt 0 ] || exit 0 # no program: only make sure the prefix exists
exec wine "$@"
