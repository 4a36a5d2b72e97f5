#!/usr/bin/env bash
# Installs a Linux build both ways (system prefix, per-user home), packs the
# Debian package, checks its control data and contents, runs lintian on it,
# unpacks it and loads the unpacked Sondrel.so with Ardour's VST scanner and
# with the unpacked sondrel-render.
# Exit 0: all held; 1: a check failed; 77: all held but Ardour's scanner is
# not installed, so the module was not loaded by a host.
# Usage: linux-install.sh <build-dir> <version>
set -u
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "FAILED: $*"; fail=1; }

# The files a layout must hold, and nothing else.
expect_files() {
  local root=$1; shift
  local want got
  want=$(printf '%s\n' "$@" | sort)
  got=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
  if [ "$want" != "$got" ]; then
    problem "files under $root:"
    diff <(echo "$want") <(echo "$got") | sed 's/^/  /'
  fi
}

echo "== cmake --install (system prefix)"
cmake --install "$build" --prefix "$work/system" >/dev/null || problem "system install"
lv2_bundle="Sondrel.lv2/Sondrel.so Sondrel.lv2/Sondrel_ui.so Sondrel.lv2/manifest.ttl Sondrel.lv2/Sondrel.ttl Sondrel.lv2/presets.ttl"
under() { local dir=$1; shift; for f in "$@"; do echo "$dir/$f"; done; }
# shellcheck disable=SC2086
expect_files "$work/system" lib/vst/Sondrel.so bin/sondrel-render bin/sondrel-wheel-trajectory \
  share/doc/sondrel/copyright share/doc/sondrel/changelog.gz $(under lib/lv2 $lv2_bundle)

echo "== cmake --install --component user (home prefix)"
cmake --install "$build" --component user --prefix "$work/home" >/dev/null || problem "per-user install"
# shellcheck disable=SC2086
expect_files "$work/home" .vst/Sondrel.so .local/bin/sondrel-render .local/bin/sondrel-wheel-trajectory \
  $(under .lv2 $lv2_bundle)
for tool in "$work/system/bin/sondrel-render" "$work/home/.local/bin/sondrel-render"; do
  "$tool" --help >/dev/null || problem "$tool --help"
done

echo "== cpack -G DEB"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; problem "cpack"; exit 1; }
deb="$work/deb/sondrel_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$work/deb"; problem "no $deb"; exit 1; }
dpkg-deb --info "$deb" | sed 's/^/  /'
for field in "Package: sondrel" "Version: $version" "Architecture: amd64" "Section: sound" "Depends: .*libc6"; do
  dpkg-deb --field "$deb" | grep -q "^$field" || problem "control field '$field'"
done
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's/^/  /'
dpkg-deb --extract "$deb" "$work/root" || problem "dpkg-deb --extract"
# shellcheck disable=SC2086
expect_files "$work/root" usr/lib/vst/Sondrel.so usr/bin/sondrel-render usr/bin/sondrel-wheel-trajectory \
  usr/share/doc/sondrel/copyright usr/share/doc/sondrel/changelog.gz $(under usr/lib/lv2 $lv2_bundle)
# Installed files belong to root and have the usual modes.
dpkg-deb --contents "$deb" | awk '$2 != "root/root" {print "  owner:", $0; bad=1} END {exit bad}' ||
  problem "files not owned by root"

if command -v lintian >/dev/null; then
  echo "== lintian"
  lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' | sed 's/^/  /'
  [ "${PIPESTATUS[0]}" -eq 0 ] || problem "lintian reports errors"
else
  echo "lintian is not installed (package lintian): not run"
  fail=1
fi

echo "== the unpacked plug-in through the unpacked sondrel-render"
module="$work/root/usr/lib/vst/Sondrel.so"
"$work/root/usr/bin/sondrel-render" --list "$module" >"$work/list.txt" 2>&1 || problem "sondrel-render --list"
grep -q ' Mix ' "$work/list.txt" || { cat "$work/list.txt"; problem "the parameter list has no Mix"; }

scanner=/usr/lib/ardour7/ardour-vst-scanner
if [ ! -x "$scanner" ]; then
  echo "Ardour's VST scanner is not installed (package ardour): the module was not loaded by a host"
  [ $fail -eq 0 ] && exit 77
  exit 1
fi
echo "== Ardour's VST scanner on $module"
mkdir -p "$work/h"
HOME="$work/h" XDG_CACHE_HOME="$work/h/.cache" LD_LIBRARY_PATH=/usr/lib/ardour7 \
  timeout 120 "$scanner" -v -f "$module" >"$work/scan.txt" 2>&1 || problem "the scanner failed"
sed 's/^/  /' "$work/scan.txt"
for want in 'name="Sondrel"' 'creator="Tessaly"' 'id="1399091820"' "Found Plugin: 'lrdS' Sondrel"; do
  grep -q -- "$want" "$work/scan.txt" || problem "the scan lacks $want"
done
[ $fail -eq 0 ] && echo "all package checks passed"
exit $fail
