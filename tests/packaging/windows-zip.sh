#!/usr/bin/env bash
# Packs a Windows build's zip, checks that it holds exactly the DLL and the
# read-me in one top folder, and loads the unpacked DLL with the Windows
# build of sondrel-render under Wine.
# Usage: windows-zip.sh <build-dir> <win32|win64> <DLL name> <sondrel-render.exe> <wine-run.sh>
set -u
build=$1
system=$2
dll=$3
render=$4
wine_run=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "FAILED: $*"; fail=1; }

(cd "$work" && cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work/zip" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; echo "FAILED: cpack"; exit 1; }
zip=$(ls "$work"/zip/sondrel-*-"$system".zip 2>/dev/null)
[ -n "$zip" ] || { ls "$work/zip"; echo "FAILED: no sondrel-*-$system.zip"; exit 1; }
echo "$(basename "$zip"):"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip") || problem "unpacking"
top=$(basename "$zip" .zip)
want=$(printf '%s\n' "$top/$dll" "$top/README.txt" | sort)
got=$(cd "$work/unpacked" && find . -type f | sed 's|^\./||' | sort)
echo "$got" | sed 's/^/  /'
[ "$want" = "$got" ] || problem "the zip should hold exactly: $(echo $want)"

readme="$work/unpacked/$top/README.txt"
grep -q "$dll" "$readme" || problem "the read-me does not name $dll"
grep -q $'\r$' "$readme" || problem "the read-me lacks Windows line ends"
grep -q -i 'VSTPlugins' "$readme" || problem "the read-me does not say where the DLL goes"

"$wine_run" "$render" --list "Z:$work/unpacked/$top/$dll" >"$work/list.txt" 2>&1 || problem "sondrel-render --list"
grep -q ' Mix ' "$work/list.txt" || { cat "$work/list.txt"; problem "the unpacked DLL lists no Mix parameter"; }
[ $fail -eq 0 ] && echo "the $system zip holds $dll and its read-me, and the DLL loads"
exit $fail
