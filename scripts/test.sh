#!/usr/bin/env bash
# The test command: set-up, then every test on every target. Native tests run
# directly; the Windows test programs run under Wine. The asan preset runs the
# whole suite under AddressSanitizer + UndefinedBehaviorSanitizer and each
# fuzz target for a bounded time; the tsan preset runs it under
# ThreadSanitizer.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
"$here/scripts/setup.sh"
presets=(linux win32 win64 asan tsan)
[ -z "${SONDREL_TEST_PRESETS:-}" ] || read -r -a presets <<<"$SONDREL_TEST_PRESETS"
"$here/scripts/build.sh" "${presets[@]}"
[ -n "${SONDREL_TEST_PRESETS:-}" ] || "$here/scripts/build.sh" bench # benchmarks are built, not run
jobs=$(nproc)
"$here/scripts/wine-run.sh" # create the Wine prefix once, before tests run in parallel
# One Wine server, with its service processes, for the whole run: when
# parallel tests each start their own, a client can meet a server that is just
# exiting ("recvmsg: Connection reset"). The services are started here with
# their output on /dev/null, so that no test's output pipe stays open in them.
wineprefix=${SONDREL_WINEPREFIX:-$here/.deps/wineprefix}
WINEPREFIX=$wineprefix wineserver -p >/dev/null 2>&1
trap 'WINEPREFIX=$wineprefix wineserver -k >/dev/null 2>&1 || true' EXIT
WINEPREFIX=$wineprefix WINEDEBUG=-all DISPLAY= wineboot >/dev/null 2>&1 || true
for p in "${presets[@]}"; do
  echo "== tests: $p"
  start=$SECONDS
  ctest --preset "$p" -j "$jobs"
  echo "== tests: $p took $((SECONDS - start)) s"
done
echo "all tests passed on: ${presets[*]}"
